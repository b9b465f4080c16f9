#pragma once

#include <cstdint>
#include <vector>

#include "core/records/node.h"

namespace solvane {

// Bulk selection reaches glyphs only: the World row's colour is the scene background, and a
// grid moved along with everything else would move each of its children twice.
[[nodiscard]] constexpr bool is_bulk_selectable(std::int64_t type) {
    return !is_non_visual_type(type) && type != NODE_TYPE_GRID;
}

enum class SelectCriterion { BranchLevel, Geometry, Topology };

[[nodiscard]] std::int64_t criterion_value(const Node& node, SelectCriterion criterion);

// The values the selectable nodes hold, ascending, each once.
[[nodiscard]] std::vector<std::int64_t> distinct_values(const NodeList& nodes,
                                                        SelectCriterion criterion);
// The ids of the selectable nodes holding `value`, in list order.
[[nodiscard]] std::vector<std::int64_t> ids_matching(const NodeList& nodes,
                                                     SelectCriterion criterion, std::int64_t value);

}  // namespace solvane
