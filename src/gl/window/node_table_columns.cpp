/*
 * Turns node records into table cells and typed text back into record changes, with one static
 * table describing the plain fields and the extras key standing in for scene-specific columns. A
 * column list is built first, and its entries are then passed to the functions that display, sort
 * or edit a cell. Sorting runs in steps: sort_form picks the key form, the caller stores it in
 * SortKeys::form, read_all fills the matching vector, and sorted returns a new row order without
 * touching the nodes. Editing only parses: parse_cell_edit hands back a function that changes a
 * node when the document runs it, or a message saying why the text was refused.
 */
#include "gl/window/node_table_columns.h"

#include <QColor>
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string_view>
#include <type_traits>
#include <unordered_set>
#include <utility>

#include "core/mapping/mapping_store.h"
#include "core/records/extra_reader.h"
#include "gl/window/color_swatch.h"

namespace solvane {

namespace {

// How a field column shows its field. Integer fields sort by their exact 64-bit value, reals by
// theirs; the Color column by the packed RGB value.
enum class Display { Integer, Fixed3, General6, Color };

// A row sets either integer or real, and Color sets neither. The readers below pick their branch
// by testing these pointers, so a new kind of field without a pointer needs its own Display case
// handled before those tests.
struct FieldColumn {
    const char* header;
    Display display;
    EditKind kind;  // what an edit of the field asks the scene to recompute
    std::int64_t Node::*integer = nullptr;
    double Node::*real = nullptr;
};

// The position in this array is TableColumn::fixed, so the order is also the model's column order.
// Color has to stay at COLOR_COLUMN_INDEX (20), and a row added here means raising the count and
// index constants in the header too.
constexpr std::array<FieldColumn, FIELD_COLUMN_COUNT> FIELD_COLUMNS{{
    {"ID", Display::Integer, EditKind::Placement, &Node::id},
    {"Type", Display::Integer, EditKind::Placement, &Node::type},
    {"Parent", Display::Integer, EditKind::Placement, &Node::parent_id},
    {"Level", Display::Integer, EditKind::Placement, &Node::branch_level},
    {"Geo", Display::Integer, EditKind::Placement, &Node::geometry},
    {"Topo", Display::Integer, EditKind::Placement, &Node::topo},
    {"Hide", Display::Integer, EditKind::Look, &Node::hide},
    {"Texture", Display::Integer, EditKind::Look, &Node::texture_id},
    {"X", Display::Fixed3, EditKind::Pose, nullptr, &Node::translate_x},
    {"Y", Display::Fixed3, EditKind::Pose, nullptr, &Node::translate_y},
    {"Z", Display::Fixed3, EditKind::Pose, nullptr, &Node::translate_z},
    {"Rx", Display::Fixed3, EditKind::Pose, nullptr, &Node::rotate_x},
    {"Ry", Display::Fixed3, EditKind::Pose, nullptr, &Node::rotate_y},
    {"Rz", Display::Fixed3, EditKind::Pose, nullptr, &Node::rotate_z},
    {"RotMode", Display::Integer, EditKind::Placement, &Node::rotation_mode},
    {"Sx", Display::Fixed3, EditKind::Pose, nullptr, &Node::scale_x},
    {"Sy", Display::Fixed3, EditKind::Pose, nullptr, &Node::scale_y},
    {"Sz", Display::Fixed3, EditKind::Pose, nullptr, &Node::scale_z},
    {"Ratio", Display::Fixed3, EditKind::Placement, nullptr, &Node::ratio},
    {"TopoScl", Display::General6, EditKind::Placement, nullptr, &Node::topo_scale},
    {"Color", Display::Color, EditKind::Look},
}};

// Red weighs most, then green, then blue, so the Color column sorts in that order while the
// channels stay within 0 to 255. For example 255, 128, 0 gives 16711680 + 32768 + 0 = 16744448.
std::int64_t packed_rgb(const Node& n) {
    return n.color_r * 65536 + n.color_g * 256 + n.color_b;
}

bool is_setting_key(std::string_view key) {
    return std::find(MAPPING_STORE_KEYS.begin(), MAPPING_STORE_KEYS.end(), key) !=
           MAPPING_STORE_KEYS.end();
}

// Visits every extras key of the nodes once per shared table and once per record with values of
// its own.
template <typename Visit>
void visit_extra_keys(const NodeList& nodes, Visit visit) {
    // Nodes can share one extras table, so its columns are visited only when the table is first
    // met. Comparing with the previous node's table skips the hash lookup for runs of neighbours.
    std::unordered_set<const ExtrasTable*> tables;
    const ExtrasTable* previous = nullptr;  // neighbours mostly share their file's table
    for (const NodePtr& node : nodes) {
        const ExtrasTable* table = node->extras.table();
        if (table != nullptr && table != previous && tables.insert(table).second)
            for (const ExtrasTable::Column& column : table->columns) visit(column.key.name());
        previous = table;
        // A record's own changes are visited for each node, so the same key can arrive many times
        // and the visitor has to drop duplicates. A change that holds no value contributes no key.
        for (const Extras::Change& change : node->extras.changes())
            if (change.value) visit(change.key.name());
    }
}

std::optional<ExtraValue> extra_of(const TableColumn& column, const Node& node) {
    return node.extras.find(column.extra_key);
}

// Without a precision argument, to_chars writes the fewest digits that read back as the same
// double: 0.1 gives "0.1", not "0.10000000000000001". It writes no terminating zero, so the length
// comes from the end pointer.
QString shortest(double value) {
    std::array<char, 32> buffer{};
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    // Seventeen significant digits also identify a double exactly, so the fallback is longer but
    // loses nothing.
    if (error != std::errc{}) return QString::number(value, 'g', 17);
    return QString::fromLatin1(buffer.data(), static_cast<qsizetype>(end - buffer.data()));
}

QString extra_text(const ExtraValue& value, bool full_precision) {
    switch (value.kind()) {
        case ExtraValue::Kind::Missing:
            return {};
        case ExtraValue::Kind::Integer:
            return QString::number(value.integer());
        case ExtraValue::Kind::Real:
            // Not-a-number is how a numeric extra column stores an emptied cell, so it reads as
            // blank.
            if (std::isnan(value.real())) return {};
            // Ten digits hide rounding noise on display: 0.30000000000000004 shows as 0.3, while
            // the editor gets all its digits.
            return full_precision ? shortest(value.real()) : QString::number(value.real(), 'g', 10);
        case ExtraValue::Kind::Text:
            return QString::fromStdString(value.text());
    }
    return {};
}

// Folds only the ASCII letters. The bytes of other UTF-8 characters pass through unchanged, so "É"
// and "é" remain different sort keys.
std::string folded(std::string_view text) {
    std::string key(text);
    for (char& c : key)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return key;
}

QString quoted(const QString& text) {
    return "\"" + text + "\"";
}

// Builds messages of the form "abc" is not a number: X keeps its value.
RefusedEdit refused(const QString& text, const char* what, const QString& header) {
    return {quoted(text) + " is not " + what + ": " + header + " keeps its value."};
}

std::optional<double> parse_real(const QString& text) {
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return value;
}

// Reads decimal digits only and fails on overflow: "9223372036854775807" is accepted, one more is
// not, and neither is "7.0".
std::optional<std::int64_t> parse_integer(const QString& text) {
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok);
    if (!ok) return std::nullopt;
    return static_cast<std::int64_t>(value);
}

}  // namespace

QString TableColumn::header() const {
    if (is_extra()) return QString::fromStdString(extra_key);
    // The label's index, 21, is one past the end of FIELD_COLUMNS, so it has to be handled before
    // the array is indexed. The other functions here test in the same order.
    if (fixed == LABEL_COLUMN_INDEX) return LABEL_HEADER;
    return FIELD_COLUMNS[static_cast<std::size_t>(fixed)].header;
}

std::vector<TableColumn> table_columns(const NodeList& nodes) {
    std::vector<TableColumn> columns;
    for (int c = 0; c < FIXED_COLUMN_COUNT; ++c) columns.push_back({c});
    // The fixed columns carry no extras key, so here each key found counts as new.
    const std::vector<TableColumn> extras = new_extra_columns(columns, nodes);
    columns.insert(columns.end(), extras.begin(), extras.end());
    return columns;
}

std::vector<TableColumn> new_extra_columns(const std::vector<TableColumn>& columns,
                                           const NodeList& nodes) {
    // Holds the keys already in `columns` and then those added below, so one insert filters both
    // kinds of duplicate. The result contains only the additions, ready to be appended without
    // moving existing columns.
    std::unordered_set<std::string> known;
    for (const TableColumn& column : columns)
        if (column.is_extra()) known.insert(column.extra_key);
    std::vector<TableColumn> added;
    visit_extra_keys(nodes, [&](const std::string& key) {
        if (!is_setting_key(key) && known.insert(key).second) added.push_back({-1, key});
    });
    return added;
}

QString cell_text(const TableColumn& column, const Node& n) {
    if (column.is_extra()) {
        const std::optional<ExtraValue> value = extra_of(column, n);
        return value ? extra_text(*value, false) : QString();
    }
    // A line break in a label becomes a space to keep the cell on one line. cell_value and
    // cell_edit_text return the label with its breaks.
    if (column.fixed == LABEL_COLUMN_INDEX)
        return QString::fromStdString(n.text).replace('\n', ' ');
    const FieldColumn& field = FIELD_COLUMNS[static_cast<std::size_t>(column.fixed)];
    switch (field.display) {
        case Display::Integer:
            return QString::number(n.*field.integer);
        // Rounded for display only: 1.23456 shows as 1.235.
        case Display::Fixed3:
            return QString::number(n.*field.real, 'f', 3);
        case Display::General6:
            return QString::number(n.*field.real, 'g', 6);
        case Display::Color:
            break;
    }
    return colour_hex(colour_byte(n.color_r), colour_byte(n.color_g), colour_byte(n.color_b));
}

// Integers keep their full 64 bits and reals are not rounded, so the result can differ from the
// displayed text. An invalid QVariant means the node has no value in an extra column.
QVariant cell_value(const TableColumn& column, const Node& n) {
    if (column.is_extra()) {
        const std::optional<ExtraValue> value = extra_of(column, n);
        if (!value) return {};
        switch (value->kind()) {
            case ExtraValue::Kind::Missing:
                return {};
            case ExtraValue::Kind::Integer:
                return QVariant::fromValue<qint64>(value->integer());
            case ExtraValue::Kind::Real:
                return value->real();
            case ExtraValue::Kind::Text:
                return QString::fromStdString(value->text());
        }
        return {};
    }
    if (column.fixed == LABEL_COLUMN_INDEX) return QString::fromStdString(n.text);
    const FieldColumn& field = FIELD_COLUMNS[static_cast<std::size_t>(column.fixed)];
    if (field.display == Display::Color) return QVariant::fromValue<qint64>(packed_rgb(n));
    if (field.integer != nullptr) return QVariant::fromValue<qint64>(n.*field.integer);
    return n.*field.real;
}

// Reals open with every digit needed to restore them. A cell showing 1.235 opens as 1.23456, so
// confirming it unchanged does not round the stored value.
QString cell_edit_text(const TableColumn& column, const Node& n) {
    if (column.is_extra()) {
        const std::optional<ExtraValue> value = extra_of(column, n);
        return value ? extra_text(*value, true) : QString();
    }
    if (column.fixed == LABEL_COLUMN_INDEX) return QString::fromStdString(n.text);
    const FieldColumn& field = FIELD_COLUMNS[static_cast<std::size_t>(column.fixed)];
    if (field.real != nullptr) return shortest(n.*field.real);
    return cell_text(column, n);
}

// ---------------------------------------------------------------------------------------------
// Sort keys
// ---------------------------------------------------------------------------------------------

std::size_t SortKeys::size() const {
    switch (form) {
        case Form::Integer:
            return integers.size();
        case Form::Real:
            return reals.size();
        case Form::Text:
            return texts.size();
    }
    return 0;
}

// `form` has to be set before this call, since it selects the one vector that is sized.
void SortKeys::resize(std::size_t rows) {
    switch (form) {
        case Form::Integer:
            integers.resize(rows);
            break;
        case Form::Real:
            // New rows start as not-a-number, which sorts as missing until the row is read. Text
            // keys start empty with the same meaning, while integer keys start at 0, an ordinary
            // value.
            reals.resize(rows, std::nan(""));
            break;
        case Form::Text:
            texts.resize(rows);
            break;
    }
}

// Writes straight into the vector the column calls for, without checking. `form` must be the one
// sort_form gave for this column, and `row` must already be below size().
void SortKeys::read(const TableColumn& column, std::size_t row, const Node& n) {
    if (column.is_extra()) {
        read_extra(row, extra_of(column, n));
        return;
    }
    if (column.fixed == LABEL_COLUMN_INDEX) {
        texts[row] = folded(n.text);
        return;
    }
    const FieldColumn& field = FIELD_COLUMNS[static_cast<std::size_t>(column.fixed)];
    if (field.display == Display::Color)
        integers[row] = packed_rgb(n);
    else if (field.integer != nullptr)
        integers[row] = n.*field.integer;
    else
        reals[row] = n.*field.real;
}

void SortKeys::read_extra(std::size_t row, const std::optional<ExtraValue>& value) {
    // sort_form gives extra columns either Real or Text, so anything other than Text means Real
    // here. A value that does not read as a number becomes missing, and integers beyond 2^53 may
    // share a key with their neighbours because they are held as doubles.
    if (form != Form::Text) {
        reals[row] = value ? value->as_number().value_or(std::nan("")) : std::nan("");
        return;
    }
    // The row may still hold the key of an earlier value, so a missing value has to clear it.
    if (!value) {
        texts[row].clear();
        return;
    }
    switch (value->kind()) {
        case ExtraValue::Kind::Missing:
            texts[row].clear();
            break;
        case ExtraValue::Kind::Integer:
            // In a text column numbers compare as text, so "10" comes before "9".
            texts[row] = std::to_string(value->integer());
            break;
        case ExtraValue::Kind::Real:
            texts[row] =
                std::isnan(value->real()) ? std::string() : shortest(value->real()).toStdString();
            break;
        case ExtraValue::Kind::Text:
            texts[row] = folded(value->text());
            break;
    }
}

void SortKeys::read_all(const TableColumn& column, const NodeList& nodes) {
    // All three vectors are emptied so that no keys from an earlier form or node list remain. Only
    // the one selected by `form` is filled again.
    integers = {};
    reals = {};
    texts = {};
    resize(nodes.size());
    if (!column.is_extra()) {
        for (std::size_t row = 0; row < nodes.size(); ++row) read(column, row, *nodes[row]);
        return;
    }
    // One reader serves the whole column, in place of a separate find by key for each node.
    ExtraReader reader(column.extra_key);
    for (std::size_t row = 0; row < nodes.size(); ++row)
        read_extra(row, reader.read(nodes[row]->extras));
}

namespace {

// `order` stably sorted by key: rows with a key first, by key, then the missing ones in the order
// they had. The keys are copied beside their rows so that the sort compares adjacent memory.
template <typename Key, typename Missing>
std::vector<std::uint32_t> sorted_by(const std::vector<std::uint32_t>& order,
                                     const std::vector<Key>& keys, bool ascending,
                                     Missing missing) {
    using Ref = std::conditional_t<std::is_same_v<Key, std::string>, std::string_view, Key>;
    // Text keys are held as views into `keys` to avoid copying strings, so `keys` must stay
    // unchanged until the sort ends. Only row indexes leave this function.
    std::vector<std::pair<Ref, std::uint32_t>> keyed;
    std::vector<std::uint32_t> rest;
    keyed.reserve(order.size());
    for (const std::uint32_t index : order) {
        const Key& key = keys[index];
        // Missing keys are set aside before sorting. Not-a-number has no place in the order that
        // stable_sort requires, and keeping these rows apart also puts them last in both
        // directions.
        if (missing(key))
            rest.push_back(index);
        else
            keyed.emplace_back(Ref(key), index);
    }
    // Descending swaps the comparison instead of reversing the result, so rows with equal keys
    // keep their order either way. With keys 5, NaN, 5, 7 and order 0, 1, 2, 3, ascending gives 0,
    // 2, 3, 1 and descending gives 3, 0, 2, 1.
    if (ascending)
        std::stable_sort(keyed.begin(), keyed.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
    else
        std::stable_sort(keyed.begin(), keyed.end(),
                         [](const auto& a, const auto& b) { return b.first < a.first; });
    std::vector<std::uint32_t> sorted;
    sorted.reserve(order.size());
    for (const auto& item : keyed) sorted.push_back(item.second);
    sorted.insert(sorted.end(), rest.begin(), rest.end());
    return sorted;
}

}  // namespace

// Each entry of `order` indexes the key vector and must be below size(). Because the sort is
// stable, passing the order from an earlier sort keeps that sort as the tie-breaker.
std::vector<std::uint32_t> SortKeys::sorted(const std::vector<std::uint32_t>& order,
                                            bool ascending) const {
    switch (form) {
        case Form::Integer:
            // An integer field has no missing state, so 0 and negative values sort as ordinary
            // keys.
            return sorted_by(order, integers, ascending, [](std::int64_t) { return false; });
        case Form::Real:
            return sorted_by(order, reals, ascending, [](double key) { return std::isnan(key); });
        case Form::Text:
            return sorted_by(order, texts, ascending,
                             [](const std::string& key) { return key.empty(); });
    }
    return order;
}

// One non-empty value that does not read as a number settles on Text at once, and Real needs at
// least one number. Integers and reals mixed, such as 3 and 2.5, therefore give Real.
SortKeys::Form sort_form(const TableColumn& column, const NodeList& nodes) {
    if (!column.is_extra()) {
        if (column.fixed == LABEL_COLUMN_INDEX) return SortKeys::Form::Text;
        const FieldColumn& field = FIELD_COLUMNS[static_cast<std::size_t>(column.fixed)];
        return field.real != nullptr ? SortKeys::Form::Real : SortKeys::Form::Integer;
    }
    // Columns of bare numbers answer at once; general cells are looked at one by one.
    ExtraReader reader(column.extra_key);
    std::unordered_set<const ExtrasTable*> tables;
    const ExtrasTable* previous = nullptr;
    bool any_number = false;
    for (const NodePtr& node : nodes) {
        const Extras& extras = node->extras;
        // A record without changes of its own is judged through its shared table, once for all the
        // records using it. The scan covers the table's whole column, including cells that belong
        // to no node in `nodes`.
        if (extras.changes().empty() && extras.table() != nullptr) {
            const ExtrasTable* table = extras.table();
            if (table == previous) continue;
            previous = table;
            if (!tables.insert(table).second) continue;
            const std::optional<std::size_t> index = table->column_of(column.extra_key);
            if (!index) continue;
            // True means a cell was found that cannot be a number, which ends the search.
            const bool text = std::visit(
                [&](const auto& cells) {
                    using Cell = std::decay_t<decltype(cells[0])>;
                    if constexpr (std::is_same_v<Cell, ExtraValue>) {
                        for (const ExtraValue& cell : cells) {
                            if (cell.is_missing()) continue;
                            if (cell.is_text() && cell.text().empty()) continue;
                            if (!cell.as_number()) return true;
                            any_number = true;
                        }
                        return false;
                    } else {
                        // Cells of a plain number type cannot hold text, so a non-empty column is
                        // enough. Its values are not inspected, and a column of nothing but
                        // not-a-number still counts as numeric.
                        any_number = any_number || cells.size() > 0;
                        return false;
                    }
                },
                table->columns[*index].values);
            if (text) return SortKeys::Form::Text;
            continue;
        }
        // Records with changes of their own, or with no table, are read singly because their
        // values can differ from the shared ones.
        const std::optional<ExtraValue> value = reader.read(extras);
        if (!value || value->is_missing() || (value->is_text() && value->text().empty())) continue;
        if (!value->as_number()) return SortKeys::Form::Text;
        any_number = true;
    }
    // A column with no values at all falls back to Text.
    return any_number ? SortKeys::Form::Real : SortKeys::Form::Text;
}

// ---------------------------------------------------------------------------------------------
// Edits
// ---------------------------------------------------------------------------------------------

std::variant<CellEdit, RefusedEdit> parse_cell_edit(const TableColumn& column, const QString& typed,
                                                    bool numeric_extra) {
    // The returned functions capture copies of the key, value and member pointer, never references
    // to these arguments, so they can run after this call has returned and on any node.
    const QString header = column.header();
    const QString label = "Edit " + header;
    const QString text = typed.trimmed();
    if (column.is_extra()) {
        const std::string key = column.extra_key;
        // A text column stores exactly what was typed, surrounding spaces included, and digits
        // remain text. The trimmed copy serves the numeric and colour branches.
        if (!numeric_extra)
            return CellEdit{[key, value = typed.toStdString()](Node& n) {
                                n.extras.set(key, ExtraValue(value));
                            },
                            EditKind::Text, label};
        // Emptying a numeric cell stores not-a-number, which displays as blank and sorts last.
        if (text.isEmpty())
            return CellEdit{[key](Node& n) { n.extras.set(key, ExtraValue(std::nan(""))); },
                            EditKind::Text, label};
        // Integer is tried before real so that whole numbers keep all 64 bits. "42" is stored as
        // an integer, while "4.5", "1e3" and whole numbers too large for 64 bits become reals.
        if (const std::optional<std::int64_t> integer = parse_integer(text))
            return CellEdit{[key, v = *integer](Node& n) { n.extras.set(key, ExtraValue(v)); },
                            EditKind::Text, label};
        if (const std::optional<double> real = parse_real(text))
            return CellEdit{[key, v = *real](Node& n) { n.extras.set(key, ExtraValue(v)); },
                            EditKind::Text, label};
        return refused(typed, "a number", header);
    }
    if (column.fixed == LABEL_COLUMN_INDEX)
        return CellEdit{[value = typed.toStdString()](Node& n) { n.text = value; }, EditKind::Text,
                        label};
    const FieldColumn& field = FIELD_COLUMNS[static_cast<std::size_t>(column.fixed)];
    if (field.display == Display::Color) {
        // QColor also understands colour names such as "red". Only the red, green and blue parts
        // are stored, so an alpha part is dropped: "#80FF8000" gives 255, 128, 0.
        const QColor colour(text);
        if (text.isEmpty() || !colour.isValid())
            return refused(typed, "a colour such as #FF8000", header);
        return CellEdit{[r = colour.red(), g = colour.green(), b = colour.blue()](Node& n) {
                            n.color_r = r;
                            n.color_g = g;
                            n.color_b = b;
                        },
                        field.kind, label};
    }
    if (field.integer != nullptr) {
        const std::optional<std::int64_t> value = parse_integer(text);
        if (!value) return refused(typed, "a whole number", header);
        return CellEdit{[member = field.integer, v = *value](Node& n) { n.*member = v; },
                        field.kind, label};
    }
    // Only the real fields are left at this point, so field.real is set.
    const std::optional<double> value = parse_real(text);
    if (!value) return refused(typed, "a number", header);
    return CellEdit{[member = field.real, v = *value](Node& n) { n.*member = v; }, field.kind,
                    label};
}

}  // namespace solvane
