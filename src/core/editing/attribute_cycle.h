#pragma once

#include <cstdint>
#include <string>

#include "core/records/node.h"

namespace solvane {

// The keyboard's stepping of node attributes. A step is +1 or -1; every result wraps round.

// The next geometry in the step's direction that suits the node: a Link never becomes a Point
// or a Mesh; any other node never becomes a Line, a Prism (Textured) or a Mesh. A node already
// on a skipped geometry steps out of it normally.
[[nodiscard]] std::int64_t cycle_geometry(std::int64_t geometry, int step, bool is_link);
[[nodiscard]] std::int64_t cycle_topology(std::int64_t topo, int step);

// Steps the colour index within the node's palette, or the palette (keeping the index inside
// the new palette); either way the drawn colour becomes the palette colour, alpha untouched.
void cycle_color_index(Node& node, int step);
void cycle_palette(Node& node, int step);

// Display names, with "Geo 31" / "Topo 20" / "31" for ids that have none.
[[nodiscard]] std::string geometry_display_name(std::int64_t geometry);
[[nodiscard]] std::string topology_display_name(std::int64_t topo);
[[nodiscard]] std::string palette_display_name(std::int64_t palette_id);

}  // namespace solvane
