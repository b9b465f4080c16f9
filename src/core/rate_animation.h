#pragma once

#include "core/node.h"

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

}  // namespace solvane
