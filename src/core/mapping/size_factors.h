#pragma once

#include <cstddef>
#include <vector>

#include "core/mapping/mapping_settings.h"
#include "core/mapping/tree_index.h"
#include "core/records/node.h"

namespace solvane {

// A size mapping multiplies each glyph's laid-out size in the world by its factor. Scales are
// relative to the parent, so a node's own scale takes f(node) / f(parent): along a chain the
// factors telescope and nothing compounds down a deep tree.

// The factor of each row under `settings` (a numeric size mapping): size_min..size_max along the
// scale, missing_size for a missing value, 1 for rows the mapping leaves alone (the World row,
// records without the column). Fails as compute_mapping does.
[[nodiscard]] std::vector<double> size_factors(const NodeList& nodes,
                                               const MappingSettings& settings);

// The factors of the size mapping saved in the World row, worked out on the data as it is now,
// so that a new mapping can take them out first; all 1 when none is saved. A saved mapping that
// no longer fits the data (its column gone, a log scale now meeting zero) cannot be taken out and
// counts as none.
[[nodiscard]] std::vector<double> saved_size_factors(const NodeList& nodes);

// What a row's relative scale is multiplied by to go from the `before` factors to the `after`
// ones: (after(n) / after(parent)) / (before(n) / before(parent)), exactly 1 when both agree on
// the node and its parent. A zero factor cannot be divided out and is left in place.
[[nodiscard]] double size_ratio(const TreeIndex& tree, std::size_t row,
                                const std::vector<double>& before,
                                const std::vector<double>& after);

}  // namespace solvane
