/*
 * Tests how a change to some nodes reaches the nodes below them. The first test walks parent links
 * downward on bare row numbers; the second edits two nodes in a real scene, refreshes only their
 * rows, and compares positions and matrices with a scene built afresh from the same records.
 */
#include "core/spatial/child_index.h"

#include <gtest/gtest.h>

#include <memory>

#include "core/spatial/scene.h"
#include "support/test_nodes.h"

namespace solvane {
namespace {

TEST(ChildIndex, ClosureWalksDownFromTheGivenRowsOnly) {
    // 0 ← 2 ← 4, 1 ← 3; 5 is its own parent (a root), 6 names a row out of range.
    const std::vector<std::int64_t> parents{-1, -1, 0, 1, 2, 5, 99};
    const ChildIndex children = child_index(parents);
    using Rows = std::vector<std::size_t>;
    const struct {
        Rows from;
        Rows expected;
    } cases[] = {{{0}, {0, 2, 4}}, {{2, 1}, {1, 2, 3, 4}}, {{4, 4}, {4}}, {{5, 42}, {5}}, {{}, {}}};
    // Results come in ascending row order without repeats: {2, 1} reaches 4 and 3 and gives 1, 2,
    // 3, 4. Start row 42 does not exist and is dropped.
    for (const auto& c : cases) EXPECT_EQ(descendant_closure(children, c.from), c.expected);
}

TEST(ChildIndex, PoseRefreshMatchesAFullRecompute) {
    auto nodes = std::make_shared<NodeList>();
    for (std::int64_t id = 1; id <= 40; ++id) {
        // Ids 1 to 4 are roots and later ones hang four to a parent: 13 to 16 under 3, 21 to 24
        // under 5.
        NodePtr node = test::make_node(id, id > 4 ? (id - 1) / 4 : 0, {double(id), 1, 2});
        node->topo = id % 3 == 0 ? TOPO_SPHERE : TOPO_CUBE;
        nodes->push_back(node);
    }
    Scene scene(nodes);
    (void)scene.draw_data();
    const std::uint64_t revision = scene.revision();
    // Nodes 3 and 5 turn and grow; their subtrees follow.
    (*nodes)[2]->rotate_z = 35;
    (*nodes)[4]->scale_x = 3;
    // These are list positions, not ids: nodes 3 and 5 sit at 2 and 4.
    const std::vector<std::size_t> rows{2, 4};
    scene.refresh_poses(rows);
    EXPECT_GT(scene.revision(), revision);

    Scene fresh(nodes);
    for (const NodePtr& node : *nodes) {
        SCOPED_TRACE(node->id);
        EXPECT_TRUE(scene.world_pos(node->id)->isApprox(*fresh.world_pos(node->id), 1e-12));
        EXPECT_TRUE(
            scene.node_draw_data(*node).matrix.isApprox(fresh.node_draw_data(*node).matrix, 1e-12));
    }
}

}  // namespace
}  // namespace solvane
