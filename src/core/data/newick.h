#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "core/data/import_graph.h"

namespace solvane {

// Deeper brackets are refused as they open, before an unbalanced file of brackets alone can fill
// memory with the nodes they open.
inline constexpr std::size_t MAX_NEWICK_NESTING = 100'000;

// A Newick file: one or more trees, each ended by ';'. Leaf and internal labels (plain, or quoted
// with '' for a quote) become vertex labels, branch lengths after ':' the real attribute
// `branch_length`; [comments] are skipped. Vertices are keyed by their order of appearance, from
// 1. Brackets are matched without recursion, so a tree of any depth reads. Fails with an Error
// naming the file, line and column of an unbalanced bracket, a bad branch length or a stray
// character.
[[nodiscard]] ImportGraph read_newick(const std::filesystem::path& path);
[[nodiscard]] ImportGraph parse_newick(std::string_view text, const std::string& file_name);

}  // namespace solvane
