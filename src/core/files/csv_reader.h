#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/progress.h"
#include "core/files/regular_file.h"
#include "core/records/node.h"

namespace solvane {

// ---------------------------------------------------------------------------------------------
// Generic typed tables (channel, ratings and tag files)
// ---------------------------------------------------------------------------------------------

// One column of a parsed CSV file. Its kind is inferred from all of its cells: whole numbers
// only give an integer column; a fraction, an exponent or an empty cell give a real column (empty
// and "nan" cells are not-a-number); any cell that does not read as a number gives a text
// column, whose empty cells are missing (nullopt). A row that ends before the column reads as an
// empty cell there but stores none, so short rows under a wide header cost only what they hold.
struct CsvColumn {
    enum class Kind : std::uint8_t { Integer, Real, Text };

    std::string name;
    Kind kind = Kind::Integer;
    // The stored cells in row order; only the vector of the column's kind is filled.
    std::vector<std::int64_t> integers{};
    std::vector<double> reals{};
    std::vector<std::optional<std::string>> texts{};
    // The rows the stored cells belong to, ascending; nothing when every row holds its cell,
    // which an integer column always does (an absent cell is empty, and so not whole).
    std::optional<std::vector<std::size_t>> rows{};

    [[nodiscard]] std::int64_t integer(std::size_t row) const { return integers[row]; }
    // The cell as an extras value, keeping the kinds apart.
    [[nodiscard]] ExtraValue value(std::size_t row) const;
    // The cell as a real: not-a-number for missing or non-numeric text.
    [[nodiscard]] double real(std::size_t row) const;
    // The cell of a text column: nothing when it is empty or absent.
    [[nodiscard]] const std::optional<std::string>& text(std::size_t row) const;
    // How many cells the column keeps in memory.
    [[nodiscard]] std::size_t stored_cells() const;

  private:
    // Where the row's cell is among the stored cells; nothing when the row ends before it.
    [[nodiscard]] std::optional<std::size_t> slot(std::size_t row) const;
};

struct CsvTable {
    std::vector<CsvColumn> columns;  // header order; a repeated name keeps only its first column
    std::vector<std::size_t> lines;  // 1-based line on which each row starts, for messages

    [[nodiscard]] std::size_t row_count() const { return lines.size(); }
    [[nodiscard]] const CsvColumn* find(std::string_view name) const;
};

// Parses a whole CSV file: UTF-8, an optional byte-order mark, CRLF or LF rows, blank lines
// skipped, quoted fields with commas, doubled quotes and line breaks. Columns named in
// `text_columns` are always text. A row with more cells than the header fails unless the extra
// cells are empty; a row with fewer cells reads as empty in the rest. Fails with an Error naming
// the file and line when the file cannot be read, has no header, or a row is malformed.
// A file larger than `budget` is refused with its size.
[[nodiscard]] CsvTable read_csv_table(const std::filesystem::path& path,
                                      std::span<const std::string_view> text_columns = {},
                                      std::optional<FileBudget> budget = std::nullopt);

// ---------------------------------------------------------------------------------------------
// Node and tag files
// ---------------------------------------------------------------------------------------------

// Loads a node CSV (and its companion tag file when the node file has neither a `text` nor a
// `link` column). Nodes come in file row order. Errors name the file, line and column.
[[nodiscard]] NodeList load_node_csv(const std::filesystem::path& path);
// The same, with the rows read in up to `pieces` pieces at once (1: on the calling thread alone);
// the result never depends on `pieces`. The overload above picks them by the file's size.
[[nodiscard]] NodeList load_node_csv(const std::filesystem::path& path, std::size_t pieces);

struct NodeReadOptions {
    std::optional<std::size_t> pieces;  // nothing: by the file's size
    ProgressFn progress;                // may cancel: the read then throws LoadCancelled
};
struct NodeFileRead {
    NodeList nodes;
    // What was passed over and why, for the user ("tags not loaded: … it is 5 GiB, more than
    // the 256 MiB a tag file may hold").
    std::vector<std::string> notes;
};
// load_node_csv with progress, cancel and the notes of what was passed over. A node file past
// NODE_FILE_BUDGET, or anything but a regular file, is refused before it is read.
[[nodiscard]] NodeFileRead read_node_file(const std::filesystem::path& path,
                                          NodeReadOptions options = {});

// The companion tag file of a node file ("scene_node.csv" -> "scene_tag.csv"), whether or not it
// exists; nothing when the stem does not end in "node".
[[nodiscard]] std::optional<std::filesystem::path> companion_tag_path(
    const std::filesystem::path& node_path);

// The stem without a trailing 14-digit save stamp.
[[nodiscard]] std::string unstamped_stem(const std::filesystem::path& path);

// The local date and time as YYYYMMDDHHMMSS, now or at `when`.
[[nodiscard]] std::string save_stamp();
[[nodiscard]] std::string save_stamp(std::chrono::system_clock::time_point when);

struct StampedPaths {
    std::filesystem::path node;
    std::optional<std::filesystem::path> tag;  // nothing when the stem does not end in "node"
};
// A node path and a tag path sharing one fresh save stamp (or the stamp of `when`), replacing any
// earlier stamp.
[[nodiscard]] StampedPaths stamp_node_and_tag_paths(const std::filesystem::path& path);
[[nodiscard]] StampedPaths stamp_node_and_tag_paths(const std::filesystem::path& path,
                                                    std::chrono::system_clock::time_point when);

}  // namespace solvane
