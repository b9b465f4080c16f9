#pragma once

#include <cstdint>

#include "core/records/node.h"

namespace solvane {

// A 0-255 colour field as a GL intensity.
[[nodiscard]] float colour_channel(std::int64_t value);

// The node's colour as the current GL colour.
void set_node_colour(const Node& node);

// The GL texture a node's texture id draws with; 0 draws untextured.
[[nodiscard]] unsigned texture_name(std::int64_t texture_id);

}  // namespace solvane
