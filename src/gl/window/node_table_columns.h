#pragma once

// The node table's columns: the record's fields it shows, the label and the scene's own extra
// columns. How each cell reads, sorts and takes an edit lives here, apart from the model.

#include <QString>
#include <QVariant>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/records/node.h"
#include "gl/document/scene_document.h"

namespace solvane {

// The columns every scene shows, in model order: 21 fields, then the label.
inline constexpr int FIELD_COLUMN_COUNT = 21;
inline constexpr int COLOR_COLUMN_INDEX = 20;
inline constexpr int LABEL_COLUMN_INDEX = 21;
inline constexpr int FIXED_COLUMN_COUNT = 22;
inline constexpr const char* LABEL_HEADER = "Label";

// One column: a field or the label by its fixed index, or an extra column by its key.
struct TableColumn {
    int fixed = -1;           // 0..FIXED_COLUMN_COUNT-1, or -1 for an extra column
    std::string extra_key{};  // the extras key, exactly as in the file

    [[nodiscard]] bool is_extra() const { return fixed < 0; }
    [[nodiscard]] QString header() const;
    friend bool operator==(const TableColumn&, const TableColumn&) = default;
};

// The fixed columns followed by the extra columns some node carries, in the order the records
// first carry them. The World row's saved mappings are settings and stay out. One look per
// shared extras table and per record with values of its own: cheap at a million rows.
[[nodiscard]] std::vector<TableColumn> table_columns(const NodeList& nodes);
// The extra keys of `nodes` that `columns` does not have yet, in first-carried order.
[[nodiscard]] std::vector<TableColumn> new_extra_columns(const std::vector<TableColumn>& columns,
                                                         const NodeList& nodes);

[[nodiscard]] QString cell_text(const TableColumn& column, const Node& node);
// What the sort and a test read: the raw field, the packed colour, the text, or the extra value
// (nothing when the node has no value there).
[[nodiscard]] QVariant cell_value(const TableColumn& column, const Node& node);
// The cell as the editor starts from: full precision, unlike the display text.
[[nodiscard]] QString cell_edit_text(const TableColumn& column, const Node& node);

// A cell's sort key. Numeric columns sort as numbers and text columns as text folded to lower
// case; missing values (not-a-number, empty text, no extra value) go last in both directions.
struct SortKeys {
    enum class Form { Integer, Real, Text };
    Form form = Form::Integer;
    std::vector<std::int64_t> integers{};
    std::vector<double> reals{};
    std::vector<std::string> texts{};

    [[nodiscard]] std::size_t size() const;
    void resize(std::size_t rows);
    // (Re)reads the key of row `row` from its node.
    void read(const TableColumn& column, std::size_t row, const Node& node);
    // Every row's key, row i from nodes[i].
    void read_all(const TableColumn& column, const NodeList& nodes);
    // `order` (indexes of rows) stably sorted by these keys, missing keys last.
    [[nodiscard]] std::vector<std::uint32_t> sorted(const std::vector<std::uint32_t>& order,
                                                    bool ascending) const;

  private:
    void read_extra(std::size_t row, const std::optional<ExtraValue>& value);
};

// The key form of a column: fixed columns by their field; an extra column is numeric when every
// value it holds reads as a number (empty cells count as missing).
[[nodiscard]] SortKeys::Form sort_form(const TableColumn& column, const NodeList& nodes);

// An edit typed into a cell, ready for the document, or the reason it is refused.
struct CellEdit {
    std::function<void(Node&)> change;
    EditKind kind = EditKind::Text;
    QString label;  // the undo entry's name
};
struct RefusedEdit {
    QString message;  // for the status bar
};

// Reads `text` for the column. `numeric_extra`: the extra column holds numbers, so the text
// must be one (or empty, for a missing value). Never called for the ID column, which is not
// editable (ids tie the rows together).
[[nodiscard]] std::variant<CellEdit, RefusedEdit> parse_cell_edit(const TableColumn& column,
                                                                  const QString& text,
                                                                  bool numeric_extra);

}  // namespace solvane
