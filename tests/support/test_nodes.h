/*
 * Builds a scene node for a test from an id, a parent id and, where they matter, a position and a
 * type, allocating a new Node on each call.
 */
#pragma once

#include <memory>

#include "core/records/node.h"
#include "core/spatial/topology.h"

namespace solvane::test {

// A unit-scale node placed at `translate` in its parent's topology.
inline NodePtr make_node(std::int64_t id, std::int64_t parent_id, Vec3 translate = Vec3::Zero(),
                         std::int64_t type = NODE_TYPE_GLYPH) {
    // Designated initialisers must keep the order in which Node declares its fields; a field not
    // named here takes its default from Node.
    return std::make_shared<Node>(Node{.id = id,
                                       .type = type,
                                       .parent_id = parent_id,
                                       .translate_x = translate.x(),
                                       .translate_y = translate.y(),
                                       .translate_z = translate.z(),
                                       .scale_x = 1,
                                       .scale_y = 1,
                                       .scale_z = 1});
}

}  // namespace solvane::test
