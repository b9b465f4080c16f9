#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "core/records/node.h"

namespace solvane {

// Writes text to `path` through a temporary file in the same folder that is renamed over the
// target only once everything is written, so a failure never leaves a half-written file.
void write_file_atomically(const std::filesystem::path& path, std::string_view contents);

// Appends one CSV cell to `out`, quoted only when it holds a comma, quote, CR or LF.
void append_csv_cell(std::string& out, std::string_view cell);

// Writes the 94 standard columns, the optional columns some node needs, then every other extra
// column some node carries, in the order of first appearance (integers as digits, reals in their
// shortest form, text quoted as needed, empty for nodes without one), CRLF rows.
void save_node_csv(const NodeList& nodes, const std::filesystem::path& path);

// Whether the node file gives a column of this name a meaning of its own (a record field or one
// of the standard columns), so that an extra column of that name would not read back as itself.
[[nodiscard]] bool is_node_file_column(std::string_view name);

// Writes one tag row per node with a text or a link.
void save_tag_csv(const NodeList& nodes, const std::filesystem::path& path);

}  // namespace solvane
