/*
 * Runs the force layout on small graphs and judges it by the geometry that comes out, so no
 * expected coordinates are stored. lay_out_children writes into the nodes it is given; the tests
 * then build a new Scene over them to read world positions, and clone the list beforehand where
 * they must prove that something stayed unchanged. The steps compute_force_placement and
 * apply_force_placement are also called directly, to compare planned with drawn positions, and
 * simulate_forces is driven with a hand-made graph. One anchored scene serves the placement, seed
 * and cancel tests.
 */
#include "core/layout/force_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/layout/force_placement.h"
#include "core/layout/layout_hierarchy.h"
#include "core/layout/scene_layout.h"
#include "core/spatial/scene.h"
#include "support/test_nodes.h"

namespace solvane {
namespace {

constexpr double BASE_SCALE = DEFAULT_BASE_SCALE;

// A link is itself a node: its parent is one end and the child_id entry in extras names the other.
// It takes up an id and a row, but the layout must not count it as placed.
NodePtr link(std::int64_t id, std::int64_t a, std::int64_t b) {
    NodePtr l = test::make_node(id, a, Vec3::Zero(), NODE_TYPE_LINK);
    l->extras.set("child_id", b);
    return l;
}

LayoutOptions force_options(std::uint64_t seed = 1) {
    LayoutOptions options;
    options.kind = LayoutKind::Force;
    options.seed = seed;
    options.base_scale = BASE_SCALE;
    return options;
}

std::vector<Vec3> world_positions(const std::shared_ptr<NodeList>& nodes,
                                  const std::vector<std::int64_t>& ids) {
    // The Scene is built on each call, so positions read after a layout come from the fields as
    // they are now. Each id must name a node the scene can position, because the result is
    // dereferenced directly.
    Scene scene(nodes, BASE_SCALE);
    std::vector<Vec3> out;
    for (std::int64_t id : ids) out.push_back(*scene.world_pos(id));
    return out;
}

// Needs at least one point, since the sum is divided by the count.
Vec3 centroid(const std::vector<Vec3>& points) {
    Vec3 sum = Vec3::Zero();
    for (const Vec3& p : points) sum += p;
    return sum / static_cast<double>(points.size());
}

TEST(ForceLayout, SeparatesTwoClustersJoinedByOneLink) {
    // Two groups of 15 roots, every pair within a group linked, one link between the groups.
    auto nodes = std::make_shared<NodeList>();
    std::vector<std::int64_t> a, b;
    for (std::int64_t id = 1; id <= 30; ++id) {
        nodes->push_back(test::make_node(id, 0));
        (id <= 15 ? a : b).push_back(id);
    }
    // Link ids start at 100, clear of the node ids 1 to 30. Each group gives 15 * 14 / 2 = 105
    // links.
    std::int64_t next = 100;
    for (const auto* group : {&a, &b})
        for (std::size_t i = 0; i < group->size(); ++i)
            for (std::size_t j = i + 1; j < group->size(); ++j)
                nodes->push_back(link(next++, (*group)[i], (*group)[j]));
    nodes->push_back(link(next++, a[0], b[0]));
    const LayoutResult result = lay_out_children(*nodes, {}, force_options());
    // With an empty parent list the roots themselves are placed. The 211 links are not in the
    // count.
    EXPECT_EQ(result.placed, 30u);
    const std::vector<Vec3> pa = world_positions(nodes, a), pb = world_positions(nodes, b);
    const Vec3 ca = centroid(pa), cb = centroid(pb);
    for (const Vec3& p : pa) EXPECT_LT((p - ca).norm(), (p - cb).norm());
    for (const Vec3& p : pb) EXPECT_LT((p - cb).norm(), (p - ca).norm());
    double spread = 0.0;
    for (const Vec3& p : pa) spread = std::max(spread, (p - ca).norm());
    // spread is the distance from the centre of group a to its farthest member, so the two centres
    // must lie farther apart than that radius.
    EXPECT_GT((ca - cb).norm(), spread);
}

TEST(ForceLayout, KeepsEdgesShorterThanOtherPairs) {
    // A 6 x 6 grid graph: rows are parent chains, the columns are Link rows.
    auto nodes = std::make_shared<NodeList>();
    // Ids run row by row from 1: (0, 0) is 1, (1, 0) is 7 and (5, 5) is 36.
    auto id_of = [](int r, int c) { return static_cast<std::int64_t>(r * 6 + c + 1); };
    std::vector<std::array<std::int64_t, 2>> edges;
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 6; ++c) {
            nodes->push_back(test::make_node(id_of(r, c), c == 0 ? 0 : id_of(r, c - 1)));
            // Both loops store the smaller id first. The search over pairs u < v further down
            // relies on that; a reversed edge would be counted among the unlinked pairs.
            if (c > 0) edges.push_back({id_of(r, c - 1), id_of(r, c)});
        }
    std::int64_t next = 100;
    for (int r = 1; r < 6; ++r)
        for (int c = 0; c < 6; ++c) {
            nodes->push_back(link(next++, id_of(r - 1, c), id_of(r, c)));
            edges.push_back({id_of(r - 1, c), id_of(r, c)});
        }
    EXPECT_EQ(lay_out_children(*nodes, {}, force_options()).placed, 36u);
    Scene scene(nodes, BASE_SCALE);
    auto distance = [&](std::int64_t u, std::int64_t v) {
        return (*scene.world_pos(u) - *scene.world_pos(v)).norm();
    };
    double edge_sum = 0.0, longest_edge = 0.0;
    for (const auto& [u, v] : edges) {
        edge_sum += distance(u, v);
        longest_edge = std::max(longest_edge, distance(u, v));
    }
    double other_sum = 0.0;
    std::size_t others = 0;
    // 36 nodes make 630 pairs; taking away 30 row edges and 30 column edges leaves 570 others.
    for (std::int64_t u = 1; u <= 36; ++u)
        for (std::int64_t v = u + 1; v <= 36; ++v)
            if (std::find(edges.begin(), edges.end(), std::array<std::int64_t, 2>{u, v}) ==
                edges.end()) {
                other_sum += distance(u, v);
                ++others;
            }
    const double mean_edge = edge_sum / static_cast<double>(edges.size());
    const double mean_other = other_sum / static_cast<double>(others);
    // The averages must differ by more than a factor of two, and even the longest edge must be
    // shorter than the average unlinked pair, so one badly stretched edge is enough to fail.
    EXPECT_LT(2.0 * mean_edge, mean_other);
    EXPECT_LT(longest_edge, mean_other);
}

// A fixed parent far from the origin, turned, scaled and of a topology that is not cartesian,
// with a family three levels deep, a Link row, a World Grid child and settings rows.
std::shared_ptr<NodeList> anchored_scene() {
    auto nodes = std::make_shared<NodeList>();
    nodes->push_back(test::make_node(1, 0, Vec3::Zero(), NODE_TYPE_WORLD));
    NodePtr holder = test::make_node(2, 0, Vec3(40, -10, 5));
    holder->rotate_z = 30;
    holder->scale_x = holder->scale_y = holder->scale_z = 2;
    holder->topo = TOPO_CUBE;
    nodes->push_back(holder);
    NodePtr anchor = test::make_node(3, 2, Vec3(10, 20, 0));
    anchor->topo = TOPO_SPHERE;
    anchor->rotate_x = 15;
    anchor->scale_x = anchor->scale_y = anchor->scale_z = 1.5;
    nodes->push_back(anchor);
    // Ids from 10 run depth first: the first child is 10 with descendants 11 to 16, and the next
    // children are 17, 24 and 31. Each child brings 1 + 3 * 2 = 7 nodes, 28 in all, in rows 3 to
    // 30.
    std::int64_t next = 10;
    for (int i = 0; i < 4; ++i) {
        NodePtr child = test::make_node(next++, 3);
        child->topo = i == 0 ? TOPO_ROD : TOPO_TORUS;
        child->rotate_y = 10.0 * i;
        nodes->push_back(child);
        const std::int64_t child_id = child->id;
        for (int j = 0; j < 3; ++j) {
            NodePtr grandchild = test::make_node(next++, child_id);
            // The first grandchild of each family has a topo scale of 0 and still has a child of
            // its own, so the placement must also cope with a parent like that.
            grandchild->topo_scale = j == 0 ? 0.0 : 2.0;
            nodes->push_back(grandchild);
            nodes->push_back(test::make_node(next++, grandchild->id));
        }
    }
    // Joins the first child to the first grandchild under the third child, id 24, and so crosses
    // both family and depth.
    nodes->push_back(link(900, 10, 25));
    nodes->push_back(test::make_node(901, 3, Vec3(1, 2, 3), NODE_TYPE_GRID));
    nodes->push_back(test::make_node(902, 1, Vec3(1, 2, 3), NODE_TYPE_CAMERA));
    return nodes;
}

TEST(ForcePlacement, WorldPositionsAreTheForcePositions) {
    const auto nodes = anchored_scene();
    const NodeList before = clone_nodes(*nodes);
    // Read before the placement is applied, because apply_force_placement rewrites the nodes in
    // place.
    const Vec3 anchor_before = world_positions(nodes, {3})[0];
    const LayoutHierarchy hierarchy = resolve_layout_hierarchy(*nodes);
    const std::vector<std::int64_t> parents =
        layout_parent_rows(*nodes, hierarchy, std::vector<std::int64_t>{3});
    const std::optional<ForcePlacement> placement =
        compute_force_placement(*nodes, hierarchy, parents, force_options(), {});
    ASSERT_TRUE(placement.has_value());
    // These are the 28 nodes below the anchor, without the link and the grid that also hang there.
    // The anchor itself, row 2, is listed separately.
    EXPECT_EQ(placement->rows.size(), 28u);
    EXPECT_EQ(placement->anchor_rows, std::vector<std::size_t>{2});
    EXPECT_EQ(apply_force_placement(*nodes, hierarchy, *placement, BASE_SCALE), 28u);

    Scene scene(nodes, BASE_SCALE);
    const DrawArrays& draw = scene.draw_data();
    for (std::size_t i = 0; i < placement->rows.size(); ++i) {
        const std::size_t row = placement->rows[i];
        SCOPED_TRACE("row " + std::to_string(row));
        const Vec3 world = *scene.world_pos((*nodes)[row]->id);
        // The tolerance grows with the distance from the origin, because rounding error in the
        // coordinates does too.
        EXPECT_LE((world - placement->world[i]).norm(), 1e-9 * (1.0 + world.norm()));
        // glyph_radius is one value for the whole placement, so nodes at every depth must be drawn
        // equally large whatever the scales of their parents.
        EXPECT_NEAR(draw.radius[row], placement->glyph_radius, 1e-9);
    }
    // The fixed parent stays, under a cartesian topology now; its own parent keeps its cube.
    EXPECT_LE((world_positions(nodes, {3})[0] - anchor_before).norm(), 1e-12);
    EXPECT_EQ((*nodes)[2]->topo, TOPO_NONE);
    EXPECT_EQ((*nodes)[1]->topo, TOPO_CUBE);
    // Links, the grid and the settings rows are as they were.
    for (std::size_t row = nodes->size() - 3; row < nodes->size(); ++row)
        EXPECT_EQ(*(*nodes)[row], *before[row]);
    EXPECT_EQ(*(*nodes)[0], *before[0]);
}

TEST(ForceLayout, SameSeedSameLayoutOtherSeedOther) {
    auto run = [](std::uint64_t seed) {
        // Each run needs a scene of its own, since the layout rewrites the nodes and a second run
        // would start from the result of the first.
        auto nodes = anchored_scene();
        lay_out_children(*nodes, std::vector<std::int64_t>{3}, force_options(seed));
        return nodes;
    };
    const auto first = run(5), again = run(5), other = run(6);
    bool differs = false;
    for (std::size_t row = 0; row < first->size(); ++row) {
        EXPECT_EQ(*(*first)[row], *(*again)[row]) << "row " << row;
        // Rows the layout leaves alone match under either seed, so a single differing row is
        // enough.
        differs = differs || !(*(*first)[row] == *(*other)[row]);
    }
    EXPECT_TRUE(differs);
}

TEST(ForceLayout, ReportsProgressUpwardAndCancelsWithoutChanges) {
    auto nodes = anchored_scene();
    std::vector<double> fractions;
    const LayoutResult done = lay_out_children(*nodes, std::vector<std::int64_t>{3},
                                               force_options(), [&](double fraction) {
                                                   fractions.push_back(fraction);
                                                   return true;
                                               });
    EXPECT_FALSE(done.cancelled);
    ASSERT_GE(fractions.size(), 3u);
    EXPECT_EQ(fractions.front(), 0.0);
    EXPECT_EQ(fractions.back(), 1.0);
    for (std::size_t i = 1; i < fractions.size(); ++i) EXPECT_GE(fractions[i], fractions[i - 1]);

    // The callback accepts the first `stop` reports and refuses the next, so 0 refuses at once and
    // size - 1 refuses the final 1.0. Even that late refusal must leave the nodes as they were, so
    // no write may outlast it.
    for (std::size_t stop :
         {std::size_t{0}, std::size_t{1}, fractions.size() / 2, fractions.size() - 1}) {
        auto fresh = anchored_scene();
        const NodeList before = clone_nodes(*fresh);
        std::size_t calls = 0;
        const LayoutResult cancelled =
            lay_out_children(*fresh, std::vector<std::int64_t>{3}, force_options(),
                             [&](double) { return calls++ < stop; });
        EXPECT_TRUE(cancelled.cancelled) << "stopped at report " << stop;
        EXPECT_EQ(cancelled.placed, 0u);
        for (std::size_t row = 0; row < before.size(); ++row)
            EXPECT_EQ(*(*fresh)[row], *before[row]);
    }
}

TEST(ForceLayout, WorldGridParentsAndEmptyFamiliesPlaceNothing) {
    auto nodes = std::make_shared<NodeList>();
    nodes->push_back(test::make_node(1, 0, Vec3::Zero(), NODE_TYPE_GRID));
    nodes->push_back(test::make_node(2, 1, Vec3(10, 20, 0)));
    nodes->push_back(test::make_node(3, 0));
    const NodeList before = clone_nodes(*nodes);
    // Id 1 is a grid that has a child, id 3 has no children and id 77 names no node. All three
    // must report zero placed without being marked cancelled. One node list serves every case
    // because each has to leave it untouched.
    for (const std::vector<std::int64_t>& parents :
         {std::vector<std::int64_t>{1}, std::vector<std::int64_t>{3},
          std::vector<std::int64_t>{77}}) {
        const LayoutResult result = lay_out_children(*nodes, parents, force_options());
        EXPECT_EQ(result.placed, 0u);
        EXPECT_FALSE(result.cancelled);
        for (std::size_t row = 0; row < before.size(); ++row)
            EXPECT_EQ(*(*nodes)[row], *before[row]);
    }
}

TEST(SimulateForces, FixedPointsStayAndJoinedPointsSettleNearTheSpring) {
    ForceGraph graph;
    // The points start less than 0.15 apart, while the accepted distances run from 2 to 8, so the
    // two free points have to move a long way. Point 0 is fixed and must stay exactly at the
    // origin.
    graph.start = {{0, 0, 0}, {0.1, 0, 0}, {0, 0.1, 0}};
    graph.fixed = {1, 0, 0};
    graph.edges = {{0, 1}, {0, 2}, {1, 2}};
    graph.spring_length = 4.0;
    const auto positions = simulate_forces(graph, 500, {});
    ASSERT_TRUE(positions.has_value());
    EXPECT_EQ((*positions)[0], Vec3::Zero());
    for (const auto& [u, v] : graph.edges) {
        const double d = ((*positions)[u] - (*positions)[v]).norm();
        EXPECT_GT(d, 0.5 * graph.spring_length);
        EXPECT_LT(d, 2.0 * graph.spring_length);
    }
}

}  // namespace
}  // namespace solvane
