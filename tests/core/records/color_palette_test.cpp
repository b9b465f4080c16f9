/*
 * Pins the colour lookup for palettes in two ways. A table of fixed triples settles actual
 * colours, and the later tests compare two calls with each other, so they show how an odd index or
 * palette id folds onto an ordinary one without restating a colour. The number of indices in a
 * palette links the two, since wrapping depends on it.
 */
#include "core/records/color_palette.h"

#include <gtest/gtest.h>

namespace solvane {
namespace {

TEST(ResolvePaletteColor, WorkedExamples) {
    struct Case {
        std::int64_t palette, index;
        Rgb expected;
    };
    const Case cases[] = {
        {0, 0, {50, 101, 101}},   {1, 0, {205, 154, 154}},  {0, 21, {0, 255, 0}},
        {0, -1, {255, 255, 255}}, {4, 64, {0, 129, 126}},   {10, 127, {255, 255, 0}},
        {10, 0, {152, 0, 255}},   {2, 0, {255, 0, 0}},      {2, 127, {255, 0, 0}},
        {2, 42, {4, 255, 0}},     {2, 85, {4, 0, 255}},     {3, 0, {0, 255, 255}},
        {24, 0, {0, 0, 0}},       {25, 0, {255, 255, 255}}, {22, 127, {0, 0, 255}},
        {12, -128, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "(" << c.palette << ", " << c.index << ")");
        EXPECT_EQ(resolve_palette_color(c.palette, c.index), c.expected);
    }
}

TEST(ResolvePaletteColor, IndicesWrapAroundThePalette) {
    EXPECT_EQ(resolve_palette_color(24, 130), resolve_palette_color(24, 2));
    EXPECT_EQ(resolve_palette_color(7, -1), resolve_palette_color(7, 127));
    // Palette 0 wraps at 20 instead of 128, so 20003 lands on 3.
    EXPECT_EQ(resolve_palette_color(0, 20 * 1000 + 3), resolve_palette_color(0, 3));
    // The remainder of INT64_MIN by 20 is -8, which wraps to 12. Negating the index first would
    // overflow.
    EXPECT_EQ(resolve_palette_color(0, INT64_MIN), resolve_palette_color(0, 12));
}

TEST(ResolvePaletteColor, OutOfRangePaletteIdsClampLikeChannelsDo) {
    EXPECT_EQ(resolve_palette_color(-4, 3), resolve_palette_color(0, 3));
    EXPECT_EQ(resolve_palette_color(99, 3), resolve_palette_color(25, 3));
    // The count clamps ids as the lookup does: -1 counts as palette 0, 99 as 25.
    EXPECT_EQ(palette_index_count(-1), 20);
    EXPECT_EQ(palette_index_count(99), 128);
}

TEST(PaletteIndexCount, DistinctPairHasTwenty) {
    EXPECT_EQ(palette_index_count(0), 20);
    EXPECT_EQ(palette_index_count(1), 20);
    for (int id = 2; id < PALETTE_COUNT; ++id) EXPECT_EQ(palette_index_count(id), 128);
    EXPECT_EQ(PALETTE_LABELS[PALETTE_PURPLE_YELLOW_INV], "Purple → Yellow (Inverted)");
}

}  // namespace
}  // namespace solvane
