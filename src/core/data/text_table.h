#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/data/import_graph.h"

namespace solvane {

// A delimited text table as a user exports it from a spreadsheet: comma, tab or semicolon
// separated (whichever the header line holds most of outside quotes), an optional byte-order
// mark, CRLF or LF rows, quoted cells with doubled quotes and line breaks, blank lines skipped.
struct TextTable {
    char delimiter = ',';
    std::vector<std::string> header;
    std::vector<std::vector<std::string>> columns;  // one per header name; short rows read empty
    std::vector<std::size_t> lines;                 // 1-based line each row starts on

    [[nodiscard]] std::size_t row_count() const { return lines.size(); }
    // The column of a header name, compared without regard to case.
    [[nodiscard]] std::optional<std::size_t> column_of(std::string_view name) const;
};

// Wider headers are refused before they are held in memory.
inline constexpr std::size_t MAX_TABLE_COLUMNS = 100'000;

// Reads the file, or its first `max_rows` rows. Fails with an Error naming the file and line when
// it cannot be read, is empty, has an unterminated quote, a header wider than MAX_TABLE_COLUMNS
// or a row wider than its header.
[[nodiscard]] TextTable read_text_table(const std::filesystem::path& path,
                                        std::optional<std::size_t> max_rows = std::nullopt);
// The same for text in memory; `file_name` labels messages.
[[nodiscard]] TextTable parse_text_table(std::string_view text, const std::string& file_name,
                                         std::optional<std::size_t> max_rows = std::nullopt);

// Which columns play which part; a name is a header name in any case.
struct TableRoles {
    std::optional<std::string> id, parent;      // a hierarchy
    std::optional<std::string> source, target;  // a graph (an edge list)
    std::optional<std::string> label;

    [[nodiscard]] bool is_edge_list() const { return source.has_value() || target.has_value(); }
    friend bool operator==(const TableRoles&, const TableRoles&) = default;
};

// The roles a header suggests by its names: id/node/key, parent/parent_id/parentid,
// source/from/src, target/to/dst, label/name/title. A source and a target make an edge list;
// otherwise an id makes a hierarchy, with a parent when there is one.
[[nodiscard]] TableRoles suggest_table_roles(const std::vector<std::string>& header);

// The graph of a table. A hierarchy makes one vertex per row (keyed by its id; an empty or
// repeated id fails, naming the line) with an edge from its parent (an empty parent, or 0 when no
// row has id 0, makes a root); an edge list makes one edge per row between the vertices of its
// two ends. Every other column becomes an attribute of the row's vertex or edge, each cell of the
// kind it reads as (empty cells are left out). Fails naming the column when a role's column is
// not in the header.
[[nodiscard]] ImportGraph table_to_graph(const TextTable& table, const TableRoles& roles,
                                         const std::string& file_name);

}  // namespace solvane
