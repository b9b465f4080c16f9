/*
 * Finishes a node list in place: the colour index follows from the branch level alone, while the
 * spin takes random draws in list order.
 */
#include "hyperglyph_lab/design_nodes.h"

#include <array>
#include <span>

namespace solvane {

void assign_color_index(NodeList& nodes) {
    for (const NodePtr& node : nodes) node->color_index = node->branch_level + 1;
}

void apply_idle_motion(NodeList& nodes, Random& rng) {
    static constexpr std::array<double Node::*, 3> RATES = {
        &Node::rotate_rate_x, &Node::rotate_rate_y, &Node::rotate_rate_z};
    for (const NodePtr& node : nodes) {
        if (node->branch_level == 0) continue;
        // Level 1 negates its draw, so 0.2 becomes -0.2, while level 2 keeps +0.2.
        const double direction = node->branch_level % 2 == 0 ? 1.0 : -1.0;
        const double speed = rng.uniform_real(0.04, 0.3) * direction;
        double Node::*rate = rng.choice(std::span<double Node::*const>(RATES));
        (*node).*rate = speed;
    }
}

}  // namespace solvane
