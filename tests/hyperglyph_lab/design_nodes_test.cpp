/*
 * Checks two passes that run over a finished node list: one derives a colour index from the branch
 * level, the other gives nodes a slow spin. The spin is random, so its test runs a second
 * generator from the same seed beside the real one and predicts the result draw by draw. Both
 * generators must therefore be read in node order, speed before axis.
 */
#include "hyperglyph_lab/design_nodes.h"

#include <gtest/gtest.h>

#include <array>
#include <span>
#include <vector>

namespace solvane {
namespace {

NodePtr node_at_level(std::int64_t id, std::int64_t level, std::int64_t type = NODE_TYPE_GLYPH) {
    auto node = std::make_shared<Node>();
    node->id = id;
    node->type = type;
    node->branch_level = level;
    // Rates set beforehand: idle motion replaces one axis and must leave the others.
    node->rotate_rate_x = node->rotate_rate_y = node->rotate_rate_z = 9.0;
    node->translate_rate_x = 4.0;
    return node;
}

TEST(DesignNodes, ColourIndexFollowsTheBranchLevelLinksIncluded) {
    NodeList nodes = {node_at_level(1, 0), node_at_level(2, 1), node_at_level(3, 1, NODE_TYPE_LINK),
                      node_at_level(4, 2), node_at_level(5, 4)};
    assign_color_index(nodes);
    std::vector<std::int64_t> indexes;
    for (const NodePtr& node : nodes) indexes.push_back(node->color_index);
    // The index is the level plus one, so level 4 gives 5 although no node sits on level 3. The
    // link on level 1 gets 2, like the glyph beside it.
    EXPECT_EQ(indexes, (std::vector<std::int64_t>{1, 2, 2, 3, 5}));
}

TEST(DesignNodes, IdleMotionSpinsOneAxisPerNodeOppositeOnNeighbouringLevels) {
    for (std::uint64_t seed : {1u, 7u, 300u}) {
        SCOPED_TRACE(seed);
        // The last node has type 7 and returns to level 1, so neither the type nor falling level
        // order may stop the spin.
        NodeList nodes = {node_at_level(1, 0), node_at_level(2, 1), node_at_level(3, 2),
                          node_at_level(4, 2), node_at_level(5, 3), node_at_level(6, 1, 7)};
        Random rng(seed);
        apply_idle_motion(nodes, rng);

        Random ref(seed);
        const std::array<double Node::*, 3> rates = {&Node::rotate_rate_x, &Node::rotate_rate_y,
                                                     &Node::rotate_rate_z};
        for (const NodePtr& node : nodes) {
            SCOPED_TRACE(node->id);
            EXPECT_EQ(node->translate_rate_x, 4.0);
            // A top-level node keeps its preset rates and takes no draws, so the reference
            // generator must not advance here.
            if (node->branch_level == 0) {
                for (auto rate : rates) EXPECT_EQ((*node).*rate, 9.0);
                continue;
            }
            const double direction = node->branch_level % 2 == 0 ? 1.0 : -1.0;
            const double speed = ref.uniform_real(0.04, 0.3) * direction;
            const auto axis = static_cast<std::size_t>(ref.uniform_int(0, 2));
            for (std::size_t k = 0; k < rates.size(); ++k)
                EXPECT_EQ((*node).*rates[k], k == axis ? speed : 9.0);
            EXPECT_EQ((*node).*rates[axis] > 0.0, node->branch_level % 2 == 0);
        }
        // Equal next values show that both generators took the same number of draws.
        EXPECT_EQ(rng.next_u64(), ref.next_u64());
    }
}

}  // namespace
}  // namespace solvane
