#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/records/node.h"

namespace solvane {

// Rates are amounts per cycle of 1/60 s, whatever the frame rate.
inline constexpr double RATE_CYCLE_MS = 1000.0 / 60.0;

// Any of the nine translate, rotate and scale rates is non-zero.
[[nodiscard]] bool has_rate(const Node& node);

// The extra field `freeze` holds the node still whatever its rates.
[[nodiscard]] bool is_frozen(const Node& node);

// Advances each moving group of fields by rate × (dt_ms / cycle); true when the node moved.
// Frozen nodes and steps that are not positive move nothing. Scale is not clamped.
bool advance_rates(Node& node, double dt_ms);

// The given rows with all their descendants, in increasing order: the rows whose transforms a
// change of the given rows can move. `parent_rows` holds each row's parent row, -1 for roots.
[[nodiscard]] std::vector<std::size_t> rows_with_descendants(
    std::span<const std::int64_t> parent_rows, std::span<const std::size_t> rows);

}  // namespace solvane
