#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "core/data/import_graph.h"

namespace solvane {

// Deeper JSON is refused before it is parsed.
inline constexpr std::size_t MAX_JSON_NESTING = 10'000;

// A JSON tree or graph.
// - A tree is an object with nested `children` arrays of objects (d3's hierarchy examples): every
//   object is a vertex; `id` (when present) is its key, `name` or `label` its label, other
//   scalar members its attributes (arrays and objects as their JSON text).
// - A graph is an object with a `nodes` array and a `links` (or `edges`) array. A node's key is
//   its `id`; a link's `source` and `target` name node ids or, when the nodes have no ids, node
//   indices. `"directed": false` makes it undirected.
// Fails with an Error naming the file and the line, or the entry (e.g. "links[3]"), at fault.
[[nodiscard]] ImportGraph read_json_graph(const std::filesystem::path& path);
[[nodiscard]] ImportGraph parse_json_graph(std::string_view text, const std::string& file_name);

}  // namespace solvane
