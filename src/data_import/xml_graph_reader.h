#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "core/data/import_graph.h"

namespace solvane {

// GraphML: <key> declarations give the names, types and defaults of <data> values; node data
// named "label" or "name" becomes the label; edgedefault="undirected" makes the graph undirected.
[[nodiscard]] ImportGraph read_graphml(const std::filesystem::path& path);
[[nodiscard]] ImportGraph parse_graphml(std::string_view text, const std::string& file_name);

// GEXF: <attributes> declare the typed <attvalue>s; a node's `label` is its label, an edge's
// `weight` and `label` are attributes; defaultedgetype="undirected" makes the graph undirected.
[[nodiscard]] ImportGraph read_gexf(const std::filesystem::path& path);
[[nodiscard]] ImportGraph parse_gexf(std::string_view text, const std::string& file_name);

// Both refuse a document type declaration, so that no entity can expand ("billion laughs"), and
// fail with an Error naming the file, line and column of malformed XML or an edge without ends.

}  // namespace solvane
