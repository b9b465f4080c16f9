/*
 * Checks stepping a node's geometry, topology and colour forwards and backwards through their ids,
 * with wrapping at both ends. The geometry and topology functions take an id and return the next
 * one, while the colour functions change a Node in place and must leave its palette, index and
 * stored colour in agreement. The last test covers the labels shown for these ids, known and
 * unknown.
 */
#include "core/editing/attribute_cycle.h"

#include <gtest/gtest.h>

#include "core/records/color_palette.h"

namespace solvane {
namespace {

struct GeometryCase {
    const char* name;
    std::int64_t from;
    int step;
    bool is_link;
    std::int64_t expected;
};

TEST(AttributeCycle, GeometrySkipsWhatTheNodeKindCannotCarry) {
    // Glyphs step over mesh, line and prism, links over mesh and point. The skip applies to where
    // a step lands, not to where it starts, so a glyph already on mesh or line can still leave it.
    const GeometryCase cases[] = {
        {"glyph forward", GEO_CUBE_WIRE, +1, false, GEO_CUBE},
        {"glyph back from cube wire skips prism and line", GEO_CUBE_WIRE, -1, false, GEO_STAR},
        {"glyph forward from star wraps past line and prism", GEO_STAR, +1, false, GEO_CUBE_WIRE},
        {"glyph forward from point skips mesh", GEO_POINT, +1, false, GEO_CIRCLE},
        {"glyph back from circle skips mesh", GEO_CIRCLE, -1, false, GEO_POINT},
        {"glyph on mesh steps out normally", GEO_MESH, +1, false, GEO_CIRCLE},
        {"glyph on line steps out normally", GEO_LINE, -1, false, GEO_STAR},
        {"link from star reaches line", GEO_STAR, +1, true, GEO_LINE},
        {"link from line reaches prism", GEO_LINE, +1, true, GEO_LINE_PRISM},
        {"link from prism wraps to cube wire", GEO_LINE_PRISM, +1, true, GEO_CUBE_WIRE},
        {"link back from circle skips mesh and point", GEO_CIRCLE, -1, true, GEO_GRID},
        {"link forward from grid skips point and mesh", GEO_GRID, +1, true, GEO_CIRCLE},
        {"out-of-range id wraps", 40, +1, false, 12},
    };
    for (const GeometryCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cycle_geometry(c.from, c.step, c.is_link), c.expected);
    }
}

TEST(AttributeCycle, TopologyWrapsAtBothEnds) {
    // The ids run from 0 to 17, so wrapping is modulo 18 and must cope with negative values: -3 +
    // 1 = -2, which becomes 16.
    const struct {
        std::int64_t from;
        int step;
        std::int64_t expected;
    } cases[] = {{0, +1, 1}, {0, -1, 17}, {17, +1, 0}, {5, -1, 4}, {-3, +1, 16}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from);
        EXPECT_EQ(cycle_topology(c.from, c.step), c.expected);
    }
}

struct ColorCase {
    const char* name;
    std::int64_t palette;
    std::int64_t index;
    int step;
    bool palette_step;
    std::int64_t expected_palette;
    std::int64_t expected_index;
};

TEST(AttributeCycle, ColourStepsResolveThePaletteColourAndKeepAlpha) {
    // A palette step folds the index by the new palette's count: 100 in a 20-colour palette
    // becomes 100 mod 20 = 0, where clamping would give 19.
    const ColorCase cases[] = {
        {"index wraps in a 20-colour palette", PALETTE_20, 19, +1, false, PALETTE_20, 0},
        {"index back wraps in a 20-colour palette", PALETTE_20, 0, -1, false, PALETTE_20, 19},
        {"index wraps in a 128-colour palette", PALETTE_RAINBOW, 127, +1, false, PALETTE_RAINBOW,
         0},
        {"index steps", PALETTE_GREYSCALE, 64, -1, false, PALETTE_GREYSCALE, 63},
        {"palette wraps and the index folds into 20", PALETTE_GREYSCALE_INV, 100, +1, true,
         PALETTE_20, 0},
        {"palette back wraps keeping a small index", PALETTE_20, 7, -1, true, PALETTE_GREYSCALE_INV,
         7},
        {"palette into 128 keeps the index", PALETTE_20_INV, 19, +1, true, PALETTE_RAINBOW, 19},
    };
    for (const ColorCase& c : cases) {
        SCOPED_TRACE(c.name);
        Node node{.palette_id = c.palette, .color_index = c.index};
        // Known starting values let the checks tell channels that were rewritten from alpha, which
        // has to stay at 77.
        node.color_r = node.color_g = node.color_b = 1;
        node.color_a = 77;
        if (c.palette_step)
            cycle_palette(node, c.step);
        else
            cycle_color_index(node, c.step);
        EXPECT_EQ(node.palette_id, c.expected_palette);
        EXPECT_EQ(node.color_index, c.expected_index);
        // Taken from the resolver instead of literals, so the test holds when a palette's colours
        // change.
        const Rgb expected = resolve_palette_color(c.expected_palette, c.expected_index);
        EXPECT_EQ((Rgb{static_cast<int>(node.color_r), static_cast<int>(node.color_g),
                       static_cast<int>(node.color_b)}),
                  expected);
        EXPECT_EQ(node.color_a, 77);
    }
}

TEST(AttributeCycle, NamesFallBackToTheId) {
    EXPECT_EQ(geometry_display_name(GEO_STAR), "Star");
    EXPECT_EQ(geometry_display_name(31), "Geo 31");
    EXPECT_EQ(topology_display_name(0), "None");
    EXPECT_EQ(topology_display_name(20), "Topo 20");
    EXPECT_EQ(palette_display_name(PALETTE_GREYSCALE), "Greyscale");
    // Palettes fall back to the bare number, with no prefix like the ones geometry and topology
    // use.
    EXPECT_EQ(palette_display_name(30), "30");
}

}  // namespace
}  // namespace solvane
