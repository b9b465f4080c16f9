/*
 * Pins the palettes to known colours at chosen positions, and checks that palette names and
 * categorical colours stay unambiguous. Both tests are plain lookups without a scene or shared
 * state, so a failure points straight at the colour tables or at the interpolation between their
 * entries.
 */
#include "core/mapping/colour_maps.h"

#include <gtest/gtest.h>

#include <cmath>

namespace solvane {
namespace {

// Viridis at 128 / 255 lands on a table entry, so no blending is involved. Greys has nine evenly
// spaced classes: 0.5 * 8 is entry 4, and 1/16 * 8 = 0.5 blends the first two. Not-a-number gives
// the low end.
TEST(PaletteColour, PublishedEntriesAtTheEndsAndMiddle) {
    const struct {
        Palette palette;
        double t;
        Rgb colour;
    } cases[] = {
        {Palette::Viridis, 0.0, {68, 1, 84}},
        {Palette::Viridis, 1.0, {253, 231, 37}},
        {Palette::Viridis, 128 / 255.0, {33, 145, 140}},
        {Palette::Cividis, 0.0, {0, 34, 78}},
        {Palette::Cividis, 1.0, {254, 232, 56}},
        {Palette::Magma, 0.0, {0, 0, 4}},
        {Palette::Magma, 1.0, {252, 253, 191}},
        {Palette::Greys, 0.0, {255, 255, 255}},
        {Palette::Greys, 1.0, {0, 0, 0}},
        {Palette::Greys, 0.5, {150, 150, 150}},       // ColorBrewer's middle class
        {Palette::Greys, 1 / 16.0, {248, 248, 248}},  // halfway between the first two
        {Palette::BlueWhiteRed, 0.0, {5, 48, 97}},
        {Palette::BlueWhiteRed, 0.5, {247, 247, 247}},
        {Palette::BlueWhiteRed, 1.0, {103, 0, 31}},
        {Palette::Viridis, -3.0, {68, 1, 84}},  // clamped
        {Palette::Viridis, 7.0, {253, 231, 37}},
        {Palette::Viridis, std::nan(""), {68, 1, 84}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(MAP_PALETTE_NAMES[static_cast<int>(c.palette)]) + " " +
                     std::to_string(c.t));
        EXPECT_EQ(palette_colour(c.palette, c.t), c.colour);
    }
}

TEST(PaletteColour, NamesRoundTripAndCategoriesStayDistinct) {
    for (int i = 0; i < MAP_PALETTE_COUNT; ++i)
        EXPECT_EQ(palette_named(MAP_PALETTE_NAMES[i]), static_cast<Palette>(i));
    EXPECT_EQ(palette_named("jet"), std::nullopt);

    const auto colours = categorical_colours();
    ASSERT_EQ(colours.size(), CATEGORICAL_COLOUR_COUNT);
    for (std::size_t a = 0; a < colours.size(); ++a) {
        // A category sharing either colour could not be told from missing or leftover nodes.
        EXPECT_NE(colours[a], MAP_MISSING_RGB);
        EXPECT_NE(colours[a], MAP_OTHER_RGB);
        EXPECT_NE(colours[a], (Rgb{0, 0, 0}));  // invisible on the default background
        for (std::size_t b = a + 1; b < colours.size(); ++b) EXPECT_NE(colours[a], colours[b]);
    }
}

}  // namespace
}  // namespace solvane
