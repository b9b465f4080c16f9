#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "core/data/import_graph.h"

namespace solvane {

// A Graphviz DOT graph (the first of the file), read with Graphviz's own parser: node names are
// the keys, a node's `label` (when it is not the "\N" placeholder) its label, every other
// non-empty attribute of a node or an edge an attribute of the same name. Nodes of subgraphs
// belong to the graph. Fails with an Error naming the file and the line of a syntax error.
[[nodiscard]] ImportGraph read_dot(const std::filesystem::path& path);
[[nodiscard]] ImportGraph parse_dot(std::string_view text, const std::string& file_name);

}  // namespace solvane
