#pragma once

#include <cstdint>

#include "core/records/node.h"

namespace solvane {

// A Link from node `a_end` to node `b_end`: a Line hanging below the A-end (one level deeper)
// that names its B-end in the `child_id` column, drawn in `color`.
[[nodiscard]] NodePtr make_link_node(std::int64_t id, const Node& a_end, std::int64_t b_end,
                                     const Rgba& color);

}  // namespace solvane
