/*
 * Builds a link record as a child of its A-end, leaving it to the caller to add it to a node list.
 */
#include "core/editing/link_node.h"

#include <memory>

namespace solvane {

NodePtr make_link_node(std::int64_t id, const Node& a_end, std::int64_t b_end, const Rgba& color) {
    auto link = std::make_shared<Node>();
    link->id = id;
    link->type = NODE_TYPE_LINK;
    link->parent_id = a_end.id;
    link->branch_level = a_end.branch_level + 1;
    link->scale_x = link->scale_y = link->scale_z = 1.0;
    link->color_r = color.r;
    link->color_g = color.g;
    link->color_b = color.b;
    link->color_a = color.a;
    link->geometry = GEO_LINE;
    link->hide = 0;
    link->topo = 0;
    // descendants_of follows parent_id and ignores this id; plan_paste reads it to point a copied
    // link at the copied B-end.
    link->extras.set("child_id", ExtraValue(b_end));
    return link;
}

}  // namespace solvane
