#pragma once

#include <cstdint>

#include "core/records/node.h"

namespace solvane {

// A 0-255 colour field as a GL intensity.
[[nodiscard]] float colour_channel(std::int64_t value);

// The node's colour as the current GL colour.
void set_node_colour(const Node& node);

}  // namespace solvane
