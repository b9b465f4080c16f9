/*
 * Covers the node record and the helpers that read meaning out of it: grid windows and segment
 * counts kept as loosely typed extras, the world settings row, geometry kinds, record allocation
 * and the choice of new ids. Many tests are tables of cases that feed odd input and state the
 * value it must fall back to. The grid tests share one builder that sets just the extras a case
 * names, so a key left out is truly absent.
 */
#include "core/records/node.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "core/base/error.h"

namespace solvane {
namespace {

// Each pair goes through the normal setter, so integers, reals, text and null keep their kind,
// which the read rules below depend on.
Node grid_with(std::initializer_list<std::pair<const char*, ExtraValue>> extras) {
    Node node{.type = NODE_TYPE_GRID, .geometry = GEO_GRID};
    for (const auto& [key, value] : extras) node.extras.set(key, value);
    return node;
}

TEST(NodeDefaults, OptionalFieldsTakeTheirDefaults) {
    const Node node{};
    EXPECT_EQ(node.ratio, 0.1);
    EXPECT_EQ(node.topo_scale, 1.0);
    EXPECT_EQ(node.rotation_mode, ROTATION_MODE_EULER_XYZ);
    EXPECT_EQ((Rgb{int(node.tag_color_r), int(node.tag_color_g), int(node.tag_color_b)}),
              TAG_DEFAULT_TEXT_RGB);
    EXPECT_EQ(node.tag_font_size, TAG_DEFAULT_FONT_SIZE);
    EXPECT_EQ(
        (Rgb{int(node.ref_grid_color_r), int(node.ref_grid_color_g), int(node.ref_grid_color_b)}),
        REF_GRID_DEFAULT_RGB);
    EXPECT_TRUE(node.extras.empty());
}

// Longitude and latitude are judged separately. Equal longitudes leave no width, so that pair
// returns to -180..180 while the latitude window -20..30 stays. A value that cannot be read
// becomes 0 first and the pair is judged afterwards: "abc" with 5 gives 0..5, and NaN with 3 gives
// 0..3.
TEST(GridExtents, InvalidPairsFallBackIndependently) {
    struct Case {
        const char* name;
        Node node;
        GridExtents expected;
    };
    const Case cases[] = {
        {"no keys: whole earth", grid_with({}), {-180, 180, -90, 90}},
        {"equal longitudes keep a valid latitude window",
         grid_with({{"trigger_lo_x", 10.0},
                    {"trigger_hi_x", 10.0},
                    {"trigger_lo_y", -20.0},
                    {"trigger_hi_y", 30.0}}),
         {-180, 180, -20, 30}},
        {"numeric text is honoured, other text reads 0",
         grid_with({{"trigger_lo_x", "12.5"},
                    {"trigger_hi_x", 40.0},
                    {"trigger_lo_y", "abc"},
                    {"trigger_hi_y", 5}}),
         {12.5, 40, 0, 5}},
        {"not-a-number reads 0",
         grid_with({{"trigger_lo_x", std::nan("")}, {"trigger_hi_x", 3.0}}),
         {0, 3, -90, 90}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(grid_extents(c.node), c.expected);
    }
}

TEST(GridExtents, CenterAndHalfExtentsFollowTheWindow) {
    Node grid = grid_with({});
    set_grid_extents(grid, -30, 10, 0, 40);
    // The integer arguments are stored as reals, so the kind of the value does not depend on how
    // the caller wrote it.
    EXPECT_TRUE(grid.extras.find("trigger_lo_x")->is_real());
    // The centre is the mean of each pair: (-30 + 10) / 2 = -10 and (0 + 40) / 2 = 20. Half of
    // each width, 40 / 2, gives 20 twice.
    EXPECT_EQ(grid_center(grid), (std::array{-10.0, 20.0}));
    EXPECT_EQ(grid_half_extents(grid), (std::array{20.0, 20.0}));
    EXPECT_EQ(grid_center(grid_with({})), (std::array{0.0, 0.0}));
}

TEST(GridSegments, ReadRules) {
    struct Case {
        ExtraValue value;
        std::int64_t expected;
    };
    // Zero, null, NaN and unreadable text mean the default of 16, while other numbers are
    // truncated and raised to at least 1. The test for zero must come before truncation: 0.5
    // truncates to 0 yet gives 1, not 16. Infinity stops at 10^15, because converting it straight
    // to an integer is undefined.
    const Case cases[] = {{0, 16},
                          {-3, 1},
                          {2.9, 2},
                          {ExtraValue(), 16},
                          {"x", 16},
                          {std::nan(""), 16},
                          {0.5, 1},
                          {"7", 7},
                          {std::numeric_limits<double>::infinity(), 1000000000000000}};
    for (const Case& c : cases) {
        Node grid = grid_with({{"segments_x", c.value}});
        EXPECT_EQ(grid_segments(grid).x, c.expected);
        EXPECT_EQ(grid_segments(grid).y, 16) << "missing key";
    }
    Node grid = grid_with({});
    // The setter raises 0 to 1 before storing. A stored 0 would read back as the default 16
    // instead.
    set_grid_segments(grid, 0, 5);
    EXPECT_EQ(grid_segments(grid), (GridSegments{1, 5}));
    EXPECT_TRUE(grid.extras.find("segments_x")->is_integer());
}

// Drawing bounds each count on the real value, before it becomes an integer; the stored value
// stays for the file to write back.
TEST(GridSegments, DrawnCountsStayWithinThePanelsRange) {
    struct Case {
        ExtraValue value;
        std::int64_t drawn;
    };
    // 3599.9 is below the limit and truncates to 3599 rather than rounding up. Zero and NaN still
    // give 16, so the limit applies on top of the read rules and does not replace them.
    const Case cases[] = {{3600, 3600},      {3601, 3600},
                          {1e300, 3600},     {std::numeric_limits<double>::infinity(), 3600},
                          {"9e18", 3600},    {3599.9, 3599},
                          {-1e300, 1},       {0, 16},
                          {std::nan(""), 16}};
    for (const Case& c : cases) {
        Node grid = grid_with({{"segments_x", c.value}, {"segments_y", 2}});
        EXPECT_EQ(grid_draw_segments(grid), (GridSegments{c.drawn, 2}));
        EXPECT_EQ(*grid.extras.find("segments_x"), c.value);
    }
}

// Both conditions are needed: a glyph drawn as a sphere is no globe, and neither is a grid with
// grid geometry. The wire sphere counts like the solid one.
TEST(GridIsGlobe, OnlyGridNodesWithSphereGeometry) {
    EXPECT_TRUE(grid_is_globe(Node{.type = NODE_TYPE_GRID, .geometry = GEO_SPHERE}));
    EXPECT_TRUE(grid_is_globe(Node{.type = NODE_TYPE_GRID, .geometry = GEO_SPHERE_WIRE}));
    EXPECT_FALSE(grid_is_globe(Node{.type = NODE_TYPE_GLYPH, .geometry = GEO_SPHERE}));
    EXPECT_FALSE(grid_is_globe(Node{.type = NODE_TYPE_GRID, .geometry = GEO_GRID_WIRE}));
}

TEST(WorldNode, LowestIdOfTypeZeroHoldsTheSettings) {
    // The world row with id 4 comes after the one with id 9, so taking the first match would fail.
    // Id 2 is lower still but has another type.
    NodeList nodes{std::make_shared<Node>(Node{.id = 9, .type = NODE_TYPE_WORLD}),
                   std::make_shared<Node>(Node{.id = 2, .type = NODE_TYPE_GLYPH}),
                   std::make_shared<Node>(Node{.id = 4, .type = NODE_TYPE_WORLD})};
    EXPECT_EQ(find_world_node(nodes)->id, 4);
    EXPECT_EQ(find_world_node({}), nullptr);
}

TEST(WorldNode, ANewWorldRowHoldsEveryDefaultSetting) {
    const Node world = default_world_node(42);
    // Comparing whole records means a field not set here must hold the plain Node default. A new
    // default in only one of the two places makes this fail.
    Node expected{.id = 42, .type = NODE_TYPE_WORLD, .scale_x = 1, .scale_y = 1, .scale_z = 1};
    expected.color_r = 20;
    expected.color_g = 20;
    expected.color_b = 31;
    expected.color_a = 255;
    EXPECT_EQ(world, expected);
    // The settings the panel shows for a scene without a World row.
    EXPECT_EQ(world.render_mode, RENDER_MODE_NORMAL);
    EXPECT_EQ(world.fog_enabled, 0);
    EXPECT_EQ(world.tag_font_size, TAG_DEFAULT_FONT_SIZE);
    EXPECT_EQ((Rgb{int(world.tag_color_r), int(world.tag_color_g), int(world.tag_color_b)}),
              TAG_DEFAULT_TEXT_RGB);
    EXPECT_EQ((Rgb{int(world.ref_grid_color_r), int(world.ref_grid_color_g),
                   int(world.ref_grid_color_b)}),
              REF_GRID_DEFAULT_RGB);
}

TEST(Geometry, WirePairsAndLabels) {
    EXPECT_EQ(solid_form_of(GEO_PIN_WIRE), GEO_PIN);
    EXPECT_EQ(solid_form_of(GEO_CUBE_WIRE), GEO_CUBE);
    // A shape that is already solid has no counterpart, so the result is empty rather than the
    // shape itself.
    EXPECT_FALSE(solid_form_of(GEO_PIN).has_value());
    int wires = 0;
    // Each true result adds 1, so adding a wire shape means updating the total below.
    for (int geo = 0; geo < GEO_COUNT; ++geo) wires += is_wire_geometry(geo);
    EXPECT_EQ(wires, 11);
    for (std::int64_t geo : {GEO_CIRCLE, GEO_CROSS, GEO_STAR, GEO_POINT, GEO_LINE, GEO_LINE_PRISM})
        EXPECT_FALSE(is_wire_geometry(geo));
    EXPECT_EQ(geometry_label(GEO_LINE_PRISM), "Prism (Textured)");
    EXPECT_EQ(geometry_label(GEO_DODECA_WIRE), "Dodecahedron Wire");
    // The second argument is the outer radius: the tube takes 0.25 * 2 = 0.5 and the ring the
    // remaining 1.5, which together reach 2.
    const TorusRadii radii = torus_radii(0.25, 2.0);
    EXPECT_EQ(radii.major, 1.5);
    EXPECT_EQ(radii.minor, 0.5);
}

TEST(NodeArena, RecordsAreFreshAndOutliveTheArena) {
    // A guess of two made to hold seven: the records beyond it go into further blocks.
    NodeList made;
    {
        NodeArena arena(2);
        for (int i = 0; i < 7; ++i) made.push_back(arena.make());
    }
    // The arena is already gone at this point, so reading and writing here shows that the records
    // hold their own memory. This pass writes everything before the next one reads, so that
    // records overlapping in memory would spoil each other's values.
    for (std::size_t i = 0; i < made.size(); ++i) {
        EXPECT_EQ(*made[i], Node()) << i;
        made[i]->id = static_cast<std::int64_t>(i) + 1;
        // Text of this length needs storage of its own, which the record must keep and release
        // properly.
        made[i]->text = "a text too long to fit inside the string object " + std::to_string(i);
    }
    for (std::size_t i = 0; i < made.size(); ++i) {
        EXPECT_EQ(made[i]->id, static_cast<std::int64_t>(i) + 1);
        for (std::size_t j = 0; j < i; ++j) EXPECT_NE(made[i].get(), made[j].get());
    }
    // One record keeps its block alive after every other holder is gone.
    NodePtr last = made.back();
    made.clear();
    // The last record was index 6, hence id 7 and a text ending in 6.
    EXPECT_EQ(last->id, 7);
    EXPECT_TRUE(last->text.ends_with(" 6"));
}

TEST(NodeArena, AllocatedNodesAreDefaultRecords) {
    // Zero must give an empty list, not a null entry.
    for (std::size_t count : {0u, 1u, 1000u}) {
        const NodeList nodes = allocate_nodes(count);
        ASSERT_EQ(nodes.size(), count);
        for (const NodePtr& node : nodes) EXPECT_EQ(*node, Node());
    }
}

// The new id follows the largest of the ids present, the highest id already issued, and 0. With
// ids 1 and 2 but 5 issued, the result is 6, so deleting nodes does not free their ids. The count
// asks for a run of consecutive ids, and the first one is returned.
TEST(NextNodeId, OneMoreThanTheLargestId) {
    constexpr auto max = std::numeric_limits<std::int64_t>::max();
    auto with_ids = [](std::vector<std::int64_t> ids) {
        NodeList nodes;
        for (std::int64_t id : ids) {
            nodes.push_back(std::make_shared<Node>());
            nodes.back()->id = id;
        }
        return nodes;
    };
    struct Case {
        const char* name;
        std::vector<std::int64_t> ids;
        std::int64_t issued;
        std::int64_t count;
        std::int64_t expected;
    };
    // In the last case a run of three after max - 3 takes max - 2, max - 1 and max, which just
    // fits.
    const Case cases[] = {
        {"empty scene", {}, 0, 1, 1},
        {"gaps are not reused", {3, 9, 4}, 0, 1, 10},
        {"beyond 32 bits", {5000000000}, 0, 1, 5000000001},
        {"no positive id", {-7}, 0, 1, 1},
        {"one below the maximum", {1, max - 1}, 0, 1, max},
        {"a deleted node's id is not handed out again", {1, 2}, 5, 1, 6},
        {"issued below the largest id present", {9}, 4, 1, 10},
        {"a block that just fits", {max - 3}, 0, 3, max - 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(next_node_id(with_ids(c.ids), c.issued, c.count), c.expected);
    }
    struct Failure {
        std::vector<std::int64_t> ids;
        std::int64_t issued;
        std::int64_t count;
        const char* message;
    };
    // The largest id blocks creation whether it is present in the scene or was only issued
    // earlier. In the third case one more id would fit, but a run of three from max - 1 would pass
    // the maximum, so the whole request fails. The limit has to be tested without first adding,
    // since the sum would overflow.
    const Failure failures[] = {
        {{2, max},
         0,
         1,
         "Cannot create a node: the scene already uses the largest possible node id "
         "(9223372036854775807)."},
        {{2},
         max,
         1,
         "Cannot create a node: the scene already uses the largest possible node id "
         "(9223372036854775807)."},
        {{max - 2},
         0,
         3,
         "Cannot create 3 nodes: their ids would pass the largest possible node id."},
    };
    for (const Failure& f : failures) {
        SCOPED_TRACE(f.message);
        try {
            (void)next_node_id(with_ids(f.ids), f.issued, f.count);
            // Reached when nothing was thrown; without it a missing error would pass silently.
            ADD_FAILURE() << "expected an error";
        } catch (const Error& error) {
            EXPECT_STREQ(error.what(), f.message);
        }
    }
}

}  // namespace
}  // namespace solvane
