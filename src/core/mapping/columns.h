#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/records/node.h"

namespace solvane {

// Where a column's values come from: a field of the record, an extra column of the file, or a
// measure of the hierarchy worked out for the call.
enum class ColumnSource : std::uint8_t { Field, Extra, Derived };

enum class DerivedColumn : std::uint8_t { TagTextLength, Depth, ChildCount, SubtreeSize };
inline constexpr std::array<std::string_view, 4> DERIVED_COLUMN_NAMES = {
    "tag text length", "depth", "child count", "subtree size"};

// A column by source and name: a field name ("scale_x"), an extras key exactly as in the file
// ("bytes"), or one of DERIVED_COLUMN_NAMES. An extra column may share a derived column's name
// (files carry a `child_count` column of their own); the source tells them apart.
struct ColumnRef {
    ColumnSource source = ColumnSource::Field;
    std::string name{};

    friend bool operator==(const ColumnRef&, const ColumnRef&) = default;
};

[[nodiscard]] ColumnRef field_column(std::string_view name);
[[nodiscard]] ColumnRef extra_column(std::string_view name);
[[nodiscard]] ColumnRef derived_column(DerivedColumn column);
[[nodiscard]] std::optional<DerivedColumn> derived_column_named(std::string_view name);

// How a column is best looked at. Numeric: numbers with many values (sequential or diverging
// scales). Categorical: text or whole numbers with few distinct values (a palette of distinct
// colours, shapes). Text: text with mostly distinct values, such as labels (searched and
// filtered; still mappable as categories, where the most common ones get colours).
enum class ColumnType : std::uint8_t { Numeric, Categorical, Text };

struct ColumnInfo {
    ColumnRef column;
    ColumnType type = ColumnType::Numeric;
    bool numeric = false;  // numeric scales and comparisons apply (also to a categorical one)
};

// A column whose cells read as numbers counts as numeric when at most this share of its
// non-empty cells are text that does not ("n/a" among numbers): those become missing values.
inline constexpr double NUMERIC_TEXT_SHARE_MAX = 0.1;
// Whole numbers or text with at most this many distinct values are categories.
inline constexpr std::size_t CATEGORY_DISTINCT_MAX = 64;

// Every column a mapping, filter or search can use, for the panels' lists: the record's fields
// in record order, then the extra columns some node has (in the order the nodes first carry
// them; the World row's saved mappings left out), then the derived columns. Field types are fixed
// by what they hold (geometry, type, topology and such ids are categorical); extra columns are
// typed from their cells.
[[nodiscard]] std::vector<ColumnInfo> list_columns(const NodeList& nodes);

// One value per row of the list.
struct ColumnData {
    std::vector<double> numbers;  // not-a-number where the cell holds no number
    // The cells as text, when the column holds text (views into the records, valid while they
    // are unchanged); empty otherwise.
    std::vector<std::string_view> texts;
    // Extra columns: 1 for the rows whose record has the column at all (an empty cell is still
    // there, and missing); empty for other columns, which every record has.
    std::vector<char> present;
    bool whole_numbers = true;   // every number is a whole value
    std::size_t text_cells = 0;  // non-empty cells that do not read as a number

    [[nodiscard]] bool has_text() const { return !texts.empty(); }
    [[nodiscard]] bool has(std::size_t row) const { return present.empty() || present[row] != 0; }
};

// Reads a column over the whole list in one pass (derived columns: one pass over the tree).
// Fails with an Error naming the column when no field has the name or no node has the extra
// column.
[[nodiscard]] ColumnData read_column(const NodeList& nodes, const ColumnRef& column);

// Whether the cells read make a numeric column (fields: by their kind).
[[nodiscard]] bool is_numeric_column(const ColumnRef& column, const ColumnData& data);

// The distinct values of a column with how many nodes hold each, most common first (ties in
// ascending order of value), at most `cap` of them: for value completion and category lists.
// Numbers are written as the legend writes them; missing values are left out.
struct ValueCount {
    std::string value;
    std::size_t count = 0;
    friend bool operator==(const ValueCount&, const ValueCount&) = default;
};
[[nodiscard]] std::vector<ValueCount> distinct_values(const NodeList& nodes,
                                                      const ColumnRef& column,
                                                      std::size_t cap = 1000);

// The name a column goes by in lists, legends and messages.
[[nodiscard]] std::string column_label(const ColumnRef& column);

// A number as legends and category lists write it: whole values as integers, others with up to
// four significant digits ("0.125", "1.5e+06").
[[nodiscard]] std::string format_value(double value);

}  // namespace solvane
