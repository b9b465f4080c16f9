/*
 * Tests how a world grid is built, how selection steps from grid to grid, and how a grid changes
 * between flat and globe geometry. The small builder sets just an id and a type, because the
 * stepping cases differ in nothing else but list order. Each test makes its own nodes, so nothing
 * carries over.
 */
#include "core/editing/grid_editing.h"

#include <gtest/gtest.h>

#include "core/spatial/topology.h"

namespace solvane {
namespace {

NodePtr node(std::int64_t id, std::int64_t type) {
    return std::make_shared<Node>(Node{.id = id, .type = type});
}

TEST(MakeWorldGrid, FlatWireWholeEarthAtTheOrigin) {
    const NodePtr grid = make_world_grid(12);
    EXPECT_EQ(grid->id, 12);
    EXPECT_EQ(grid->type, NODE_TYPE_GRID);
    EXPECT_EQ(grid->parent_id, 0);
    EXPECT_EQ(grid->geometry, GEO_GRID_WIRE);
    EXPECT_EQ(grid->topo, TOPO_PLANE);
    // The channels are cast to int and gathered in one Rgba, so that a single comparison covers
    // all four.
    EXPECT_EQ(
        (Rgba{int(grid->color_r), int(grid->color_g), int(grid->color_b), int(grid->color_a)}),
        (Rgba{64, 80, 96, 255}));
    EXPECT_EQ((std::array{grid->scale_x, grid->scale_y, grid->scale_z}),
              (std::array{1.0, 1.0, 1.0}));
    EXPECT_EQ(grid_extents(*grid), GRID_DEFAULT_EXTENTS);
    EXPECT_EQ(grid_segments(*grid), GRID_DEFAULT_SEGMENTS);
    EXPECT_FALSE(grid_is_globe(*grid));
}

TEST(NextGrid, CyclesThroughTheGridsInSceneOrder) {
    const NodeList nodes{node(1, NODE_TYPE_WORLD), node(10, NODE_TYPE_GRID),
                         node(2, NODE_TYPE_GLYPH), node(20, NODE_TYPE_GRID),
                         node(30, NODE_TYPE_GRID)};
    struct Case {
        const char* name;
        std::unordered_set<std::int64_t> selected;
        GridStep expected;
    };
    // Expected values are id, position and count, with positions starting at 1. With 20 and 30
    // selected, 20 comes first in the list, so the step leads to 30 at position 3 of 3.
    const Case cases[] = {{"nothing selected", {}, {10, 1, 3}},
                          {"a glyph selected", {2}, {10, 1, 3}},
                          {"the first", {10}, {20, 2, 3}},
                          {"the last wraps", {30}, {10, 1, 3}},
                          {"the first selected in scene order counts", {20, 30}, {30, 3, 3}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto step = next_grid(nodes, c.selected);
        ASSERT_TRUE(step);
        EXPECT_EQ(step->id, c.expected.id);
        EXPECT_EQ(step->position, c.expected.position);
        EXPECT_EQ(step->count, c.expected.count);
    }
    // With no grid in the list the result is empty, not a step with a count of 0.
    EXPECT_FALSE(next_grid({node(1, NODE_TYPE_WORLD), node(2, NODE_TYPE_GLYPH)}, {}));
}

TEST(GridShapeGeometry, KeepsWireOrSolid) {
    struct Case {
        std::int64_t from;
        bool globe;
        std::int64_t to;
    };
    // Shapes that are no grid convert too: a wire cube becomes a wire sphere, and a star becomes a
    // solid flat grid.
    for (const Case& c :
         {Case{GEO_GRID_WIRE, true, GEO_SPHERE_WIRE}, Case{GEO_GRID, true, GEO_SPHERE},
          Case{GEO_SPHERE_WIRE, false, GEO_GRID_WIRE}, Case{GEO_SPHERE, false, GEO_GRID},
          Case{GEO_CUBE_WIRE, true, GEO_SPHERE_WIRE}, Case{GEO_STAR, false, GEO_GRID},
          Case{GEO_GRID, false, GEO_GRID}}) {
        SCOPED_TRACE(c.from);
        EXPECT_EQ(grid_shape_geometry(c.from, c.globe), c.to);
    }
}

}  // namespace
}  // namespace solvane
