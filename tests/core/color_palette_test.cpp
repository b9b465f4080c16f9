/*
 * Pins resolve_palette_color to exact colours, including ids and indices outside the usual range,
 * and checks how many indices four of the palettes have.
 */
#include "core/color_palette.h"

#include <gtest/gtest.h>

namespace solvane {
namespace {

TEST(ColorPalette, ResolvesIndices) {
    struct Case {
        std::int64_t palette, index;
        Rgb expected;
    };
    // Index 21 in palette 0 gives the colour of index 1, since 21 - 20 = 1, and palette -1 gives
    // the same colour at index 0 as palette 0.
    const Case cases[] = {
        {0, 0, {50, 101, 101}},   {1, 0, {205, 154, 154}},  {0, 21, {0, 255, 0}},
        {0, 1, {0, 255, 0}},      {0, -1, {255, 255, 255}}, {4, 64, {0, 129, 126}},
        {10, 127, {255, 255, 0}}, {10, 0, {152, 0, 255}},   {2, 0, {255, 0, 0}},
        {2, 127, {255, 0, 0}},    {2, 42, {4, 255, 0}},     {2, 85, {4, 0, 255}},
        {3, 0, {0, 255, 255}},    {24, 2, {4, 4, 4}},       {25, 0, {255, 255, 255}},
        {99, 2, {255, 0, 0}},     {-1, 0, {50, 101, 101}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "palette " << c.palette << " index " << c.index);
        EXPECT_EQ(resolve_palette_color(c.palette, c.index), c.expected);
    }
    // The index wraps by 128 in this palette: 130 - 128 = 2.
    EXPECT_EQ(resolve_palette_color(24, 130), resolve_palette_color(24, 2));
}

TEST(ColorPalette, IndexCounts) {
    EXPECT_EQ(palette_index_count(PALETTE_20), 20);
    EXPECT_EQ(palette_index_count(PALETTE_20_INV), 20);
    EXPECT_EQ(palette_index_count(PALETTE_RAINBOW), 128);
    EXPECT_EQ(palette_index_count(PALETTE_GREYSCALE_INV), 128);
}

}  // namespace
}  // namespace solvane
