#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

#include "core/records/node.h"

namespace solvane {

// Rates are amounts per cycle of 1/60 s, whatever the frame rate.
inline constexpr double RATE_CYCLE_MS = 1000.0 / 60.0;

// The nine rate fields: translate, rotate and scale, each x, y, z.
inline constexpr std::array<double Node::*, 9> RATE_FIELDS{
    &Node::translate_rate_x, &Node::translate_rate_y, &Node::translate_rate_z,
    &Node::rotate_rate_x,    &Node::rotate_rate_y,    &Node::rotate_rate_z,
    &Node::scale_rate_x,     &Node::scale_rate_y,     &Node::scale_rate_z,
};

// Rates taken from a scene to pause it, by node id, in RATE_FIELDS order.
using TakenRates = std::unordered_map<std::int64_t, std::array<double, 9>>;

// Sets every moving node's rates to zero and returns what they were.
[[nodiscard]] TakenRates take_rates(const NodeList& nodes);
// Gives the taken rates back to the nodes that have their ids.
void give_back_rates(const NodeList& nodes, const TakenRates& taken);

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
