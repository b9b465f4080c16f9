#pragma once

#include <filesystem>

#include "core/data/import_graph.h"

namespace solvane {

// A folder and everything below it: one vertex per folder and file, labelled with its name, with
// the attributes `bytes` (a file's size; a folder's, the sum of what it holds), `kind` (the
// lowercase extension without its dot, "folder" for folders, "" for none), `modified` (UTC,
// ISO 8601) and `path` (relative to the folder, "." for itself). Entries are taken in name order.
// Symbolic links are not followed (counted in `unfollowed_links`); entries that cannot be read
// are skipped and counted in `skipped_entries`. The walk keeps its own stack, so depth costs no
// recursion. Fails with an Error naming the folder when it is not one or cannot be read.
[[nodiscard]] ImportGraph read_folder_tree(const std::filesystem::path& folder,
                                           const ImportProgress& progress = {});

}  // namespace solvane
