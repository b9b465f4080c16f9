#pragma once

#include <cstdint>
#include <vector>

#include "core/base/random.h"

namespace solvane {

// Nodes of a tree with these branching factors: the trunk plus every level,
// 1 + c1 + c1*c2 + ... Saturates at the largest 64-bit value instead of overflowing.
[[nodiscard]] std::int64_t tree_size(const std::vector<std::int64_t>& factors);

// Lowers the deepest factor above 1 by one until the tree fits `budget` or every factor is 1,
// so a budget below the depth still leaves one node per level.
void trim_to_budget(std::vector<std::int64_t>& factors, std::int64_t budget);

// `depth` branching factors spread around max_nodes^(1/depth), one integer draw per level in
// level order, then trimmed to the budget. Empty for a depth of 0 or less.
[[nodiscard]] std::vector<std::int64_t> pick_level_counts(std::int64_t depth,
                                                          std::int64_t max_nodes, Random& rng);

}  // namespace solvane
