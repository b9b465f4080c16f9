/*
 * Describes the columns a scene offers and reads their cells into one value per node. A column is
 * named by a source and a name. list_columns works out the type of each one, while read_column
 * loads a single one as doubles, with views of the text beside them when it holds text.
 * distinct_values builds on read_column and lets is_numeric_column choose between counting texts
 * and counting numbers. Extra columns are judged by the same text share in Classifier and in
 * is_numeric_column, but the first counts whole tables and the second only the rows that were
 * read.
 */
#include "core/mapping/columns.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <unordered_set>

#include "core/base/error.h"
#include "core/base/numeric.h"
#include "core/mapping/mapping_store.h"
#include "core/mapping/tree_index.h"
#include "core/records/extra_reader.h"
#include "core/records/node_columns.h"

namespace solvane {

namespace {

// Marks a missing cell. It compares unequal even to itself, so it has to be tested with
// std::isnan.
constexpr double NOT_A_NUMBER = std::numeric_limits<double>::quiet_NaN();

// Integer fields that hold ids, flags or small settings rather than quantities.
constexpr std::array<std::string_view, 15> CATEGORICAL_FIELDS = {
    "type",          "branch_level", "geometry",    "hide",        "topo",
    "subspace",      "texture_id",   "mesh_id",     "palette_id",  "color_index",
    "rotation_mode", "show_text",    "render_mode", "fog_enabled", "tag_color_mode"};

bool is_categorical_field(std::string_view name) {
    return std::find(CATEGORICAL_FIELDS.begin(), CATEGORICAL_FIELDS.end(), name) !=
           CATEGORICAL_FIELDS.end();
}

const NodeField& field_or_throw(const ColumnRef& column) {
    const NodeField* field = find_node_field(column.name);
    if (field == nullptr) throw Error("There is no column \"" + column.name + "\" in this scene.");
    return *field;
}

// Whether parse_real could read the text: numbers, "nan" and "inf" start with one of these.
// Labels rarely do, and most are never parsed.
bool could_be_number(std::string_view text) {
    // Calling front() on an empty view is undefined, so empty text must leave first.
    if (text.empty()) return false;
    const char c = text.front();
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'i' || c == 'I' ||
           c == 'n' || c == 'N';
}

// Text length in characters: UTF-8 bytes that do not continue a character.
std::int64_t character_count(std::string_view text) {
    std::int64_t count = 0;
    // The top two bits of a continuation byte are 10. "é" is stored as C3 A9: C3 is counted and A9
    // is not, which gives 1.
    for (const char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return count;
}

// Sorts cells into the column types of list_columns.
class Classifier {
  public:
    void add_number(double value) {
        // A missing value must not count towards the text share or clear whole_. It would also
        // enter the set of distinct values again each time, since it never equals itself.
        if (std::isnan(value)) return;
        ++numbers_;
        if (!is_whole(value)) whole_ = false;
        note(value);
    }
    void add(const ExtraValue& value) {
        switch (value.kind()) {
            case ExtraValue::Kind::Missing:
                return;
            case ExtraValue::Kind::Integer:
                return add_number(static_cast<double>(value.integer()));
            case ExtraValue::Kind::Real:
                return add_number(value.real());
            case ExtraValue::Kind::Text:
                break;
        }
        const std::string& text = value.text();
        if (text.empty()) return;
        // Text that reads as a number counts as that number, so a column of numbers stored as text
        // can still come out numeric.
        if (const std::optional<double> number = value.as_number()) {
            add_number(*number);
            return;
        }
        ++texts_;
        // The set stops growing at 65 entries, one over the limit. That is enough to tell "too
        // many" from "few" without storing every label of a large scene.
        if (distinct_text_.size() <= CATEGORY_DISTINCT_MAX) distinct_text_.insert(text);
    }

    [[nodiscard]] ColumnInfo info(ColumnRef column) const {
        ColumnInfo info{std::move(column)};
        // With 95 numbers and 5 texts the test is 5 <= 10 and the column is numeric; with 85 and
        // 15 it is 15 <= 10 and it is not. A column of empty cells would pass the share test as 0
        // <= 0, hence the check for at least one number.
        info.numeric =
            numbers_ > 0 && static_cast<double>(texts_) <=
                                NUMERIC_TEXT_SHARE_MAX * static_cast<double>(numbers_ + texts_);
        // A numeric column with 40 distinct whole values is categorical, one with 65 is not, and a
        // single 0.5 is enough to make it Numeric. In a column that is not numeric both sets add
        // up: 40 labels and 30 numbers make 70 distinct values, so it is Text. The numeric flag
        // stays set on a categorical column of numbers.
        if (info.numeric)
            info.type = whole_ && distinct_numbers_.size() <= CATEGORY_DISTINCT_MAX
                            ? ColumnType::Categorical
                            : ColumnType::Numeric;
        else
            info.type = distinct_text_.size() + distinct_numbers_.size() <= CATEGORY_DISTINCT_MAX
                            ? ColumnType::Categorical
                            : ColumnType::Text;
        return info;
    }

  private:
    void note(double value) {
        if (distinct_numbers_.size() <= CATEGORY_DISTINCT_MAX) distinct_numbers_.insert(value);
    }

    // These count cells, not distinct values; missing and empty cells are in neither.
    std::size_t numbers_ = 0, texts_ = 0;
    bool whole_ = true;
    std::unordered_set<double> distinct_numbers_;
    std::unordered_set<std::string> distinct_text_;
};

ColumnInfo field_info(const NodeField& field) {
    ColumnInfo info{field_column(field.name)};
    info.numeric = field.kind != NodeField::Kind::Text;
    // The type depends on the field alone, so it stays the same whatever the records hold. Integer
    // and real fields outside CATEGORICAL_FIELDS are Numeric.
    info.type = field.kind == NodeField::Kind::Text ? ColumnType::Text
                : is_categorical_field(field.name)  ? ColumnType::Categorical
                                                    : ColumnType::Numeric;
    return info;
}

}  // namespace

ColumnRef field_column(std::string_view name) {
    return {ColumnSource::Field, std::string(name)};
}
ColumnRef extra_column(std::string_view name) {
    return {ColumnSource::Extra, std::string(name)};
}
ColumnRef derived_column(DerivedColumn column) {
    // The enum value is the index of the name, so DerivedColumn and DERIVED_COLUMN_NAMES must keep
    // the same order. derived_column_named relies on this in the other direction: "depth" is found
    // at index 1, which is Depth.
    return {ColumnSource::Derived, std::string(DERIVED_COLUMN_NAMES[static_cast<int>(column)])};
}

std::optional<DerivedColumn> derived_column_named(std::string_view name) {
    for (std::size_t i = 0; i < DERIVED_COLUMN_NAMES.size(); ++i)
        if (DERIVED_COLUMN_NAMES[i] == name) return static_cast<DerivedColumn>(i);
    return std::nullopt;
}

std::string column_label(const ColumnRef& column) {
    return column.name;
}

std::string format_value(double value) {
    // These leave before the integer branch, because converting a not-a-number or infinite value
    // to an integer is undefined.
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    char digits[64];
    std::to_chars_result result{};
    // The bound keeps the cast well inside 64 bits. 1500000 is written in full, 1e15 reaches the
    // other branch and becomes "1e+15", and 1234.56 becomes "1235".
    if (is_whole(value) && std::abs(value) < 1e15)
        result = std::to_chars(digits, digits + sizeof digits, static_cast<std::int64_t>(value));
    else
        result =
            std::to_chars(digits, digits + sizeof digits, value, std::chars_format::general, 4);
    // std::to_chars writes no terminating zero, so the end of the text comes from the returned
    // pointer.
    return std::string(digits, result.ptr);
}

std::vector<ColumnInfo> list_columns(const NodeList& nodes) {
    std::vector<ColumnInfo> columns;
    for (const NodeField& field : node_fields()) columns.push_back(field_info(field));

    // Extra columns in the order the records first carry them; each is typed from the cells of
    // the tables that hold it and the records' own values.
    std::vector<std::string> keys;
    // The map has no order of its own, so keys remembers when each name was first met. Both are
    // filled together in classifier_of.
    std::unordered_map<std::string, Classifier> classifiers;
    // Several nodes can share one table. Remembering its address makes its cells count once
    // instead of once for each node.
    std::unordered_set<const ExtrasTable*> tables;
    // The returned reference stays valid while further keys are added, since std::unordered_map
    // does not move its elements when it grows.
    auto classifier_of = [&](const std::string& key) -> Classifier& {
        auto [it, added] = classifiers.try_emplace(key);
        if (added) keys.push_back(key);
        return it->second;
    };
    for (const NodePtr& node : nodes) {
        const ExtrasTable* table = node->extras.table();
        if (table != nullptr && tables.insert(table).second) {
            // Every cell of the table is counted, including those of rows that are not in the list
            // or whose value a node has changed.
            for (std::size_t c = 0; c < table->columns.size(); ++c) {
                Classifier& classifier = classifier_of(table->columns[c].key.name());
                std::visit(
                    [&](const auto& cells) {
                        for (const auto& cell : cells) {
                            // The column's cells are a variant of vectors. Those of ExtraValue can
                            // hold text or nothing and need the full add, while plain numbers go
                            // straight to add_number.
                            if constexpr (std::is_same_v<std::decay_t<decltype(cell)>, ExtraValue>)
                                classifier.add(cell);
                            else
                                classifier.add_number(static_cast<double>(cell));
                        }
                    },
                    table->columns[c].values);
            }
        }
        // A change without a value adds nothing, and it does not make a column appear in the list
        // either.
        for (const Extras::Change& change : node->extras.changes())
            if (change.value) classifier_of(change.key.name()).add(*change.value);
    }
    // The World row's saved mappings are settings, not data to map.
    for (const std::string& key : keys)
        if (std::find(MAPPING_STORE_KEYS.begin(), MAPPING_STORE_KEYS.end(), key) ==
            MAPPING_STORE_KEYS.end())
            columns.push_back(classifiers[key].info(extra_column(key)));

    for (std::size_t i = 0; i < DERIVED_COLUMN_NAMES.size(); ++i) {
        ColumnInfo info{derived_column(static_cast<DerivedColumn>(i))};
        info.numeric = true;
        // Depth is categorical however many levels the tree has, but it keeps the numeric flag.
        info.type = static_cast<DerivedColumn>(i) == DerivedColumn::Depth ? ColumnType::Categorical
                                                                          : ColumnType::Numeric;
        columns.push_back(std::move(info));
    }
    return columns;
}

ColumnData read_column(const NodeList& nodes, const ColumnRef& column) {
    const std::size_t n = nodes.size();
    ColumnData data;
    switch (column.source) {
        case ColumnSource::Field: {
            const NodeField& field = field_or_throw(column);
            data.numbers.resize(n);
            switch (field.kind) {
                case NodeField::Kind::Integer:
                    for (std::size_t row = 0; row < n; ++row)
                        data.numbers[row] = static_cast<double>(nodes[row].get()->*field.integer);
                    break;
                case NodeField::Kind::Real:
                    for (std::size_t row = 0; row < n; ++row) {
                        const double value = nodes[row].get()->*field.real;
                        data.numbers[row] = value;
                        // Missing values are left out of the test, so a gap in a column of whole
                        // numbers does not make it fractional.
                        if (!is_whole(value) && !std::isnan(value)) data.whole_numbers = false;
                    }
                    break;
                case NodeField::Kind::Text:
                    data.texts.resize(n);
                    for (std::size_t row = 0; row < n; ++row) {
                        const std::string& text = nodes[row].get()->*field.text;
                        data.texts[row] = text;
                        const std::optional<double> number =
                            could_be_number(text) ? parse_real(text) : std::nullopt;
                        data.numbers[row] = number.value_or(NOT_A_NUMBER);
                        // Text that fails the first-character test was never parsed, yet it counts
                        // here just like text that parse_real could not read.
                        if (!text.empty() && !number) ++data.text_cells;
                        if (number && !is_whole(*number)) data.whole_numbers = false;
                    }
                    break;
            }
            return data;
        }
        case ColumnSource::Extra: {
            ExtraReader reader(column.name);
            // Each row starts as missing and absent; the loop fills in only what it finds.
            data.numbers.assign(n, NOT_A_NUMBER);
            data.present.assign(n, 0);
            bool present = false;
            for (std::size_t row = 0; row < n; ++row) {
                const std::optional<ExtraValue> value = reader.read(nodes[row]->extras);
                if (!value) continue;
                present = true;
                data.present[row] = 1;
                if (value->is_text()) {
                    // Space for text is made at the first text cell, so a column without any
                    // leaves texts empty and has_text() false. Rows that hold no text keep an
                    // empty view.
                    if (data.texts.empty()) data.texts.resize(n);
                    data.texts[row] = value->text();
                    // Text that reads as a number fills both texts and numbers and is not counted
                    // here.
                    if (!value->text().empty() && !value->as_number()) ++data.text_cells;
                }
                const std::optional<double> number = value->as_number();
                if (!number) continue;
                data.numbers[row] = *number;
                if (!is_whole(*number) && !std::isnan(*number)) data.whole_numbers = false;
            }
            // An empty list ends here too, while a field column read over an empty list just gives
            // no values.
            if (!present) throw Error("No node has a column \"" + column.name + "\".");
            return data;
        }
        case ColumnSource::Derived:
            break;
    }
    const std::optional<DerivedColumn> derived = derived_column_named(column.name);
    if (!derived) throw Error("There is no column \"" + column.name + "\" in this scene.");
    data.numbers.resize(n);
    // Answered before the tree index is built, since the length needs only the record itself.
    if (*derived == DerivedColumn::TagTextLength) {
        for (std::size_t row = 0; row < n; ++row)
            data.numbers[row] = static_cast<double>(character_count(nodes[row]->text));
        return data;
    }
    // Built once for the whole list and then asked row by row.
    const TreeIndex tree(nodes);
    for (std::size_t row = 0; row < n; ++row) {
        const std::int64_t value = *derived == DerivedColumn::Depth        ? tree.depth(row)
                                   : *derived == DerivedColumn::ChildCount ? tree.child_count(row)
                                                                           : tree.subtree_size(row);
        data.numbers[row] = static_cast<double>(value);
    }
    return data;
}

// For a field the data is ignored, so a text field full of digits is still not numeric, and an
// unknown field name gives false.
bool is_numeric_column(const ColumnRef& column, const ColumnData& data) {
    if (column.source == ColumnSource::Field) {
        const NodeField* field = find_node_field(column.name);
        return field != nullptr && field->kind != NodeField::Kind::Text;
    }
    if (column.source == ColumnSource::Derived) return true;
    std::size_t numbers = 0;
    // Empty cells count on neither side. Of 20 rows with 18 numbers, 1 text and 1 empty cell the
    // test is 1 <= 1.9, which passes; with 17 numbers and 2 texts it is 2 <= 1.9, which fails.
    for (const double value : data.numbers) numbers += !std::isnan(value);
    return numbers > 0 &&
           static_cast<double>(data.text_cells) <=
               NUMERIC_TEXT_SHARE_MAX * static_cast<double>(numbers + data.text_cells);
}

std::vector<ValueCount> distinct_values(const NodeList& nodes, const ColumnRef& column,
                                        std::size_t cap) {
    const ColumnData data = read_column(nodes, column);
    std::vector<ValueCount> values;
    if (data.has_text() && !is_numeric_column(column, data)) {
        // Counting by view copies a string only once for each distinct value, when the result is
        // built.
        std::unordered_map<std::string_view, std::size_t> counts;
        for (const std::string_view text : data.texts)
            if (!text.empty()) ++counts[text];
        values.reserve(counts.size());
        for (const auto& [text, count] : counts) values.push_back({std::string(text), count});
        // Text sorts by its bytes.
        std::sort(values.begin(), values.end(), [](const ValueCount& a, const ValueCount& b) {
            return a.count != b.count ? a.count > b.count : a.value < b.value;
        });
    } else {
        std::unordered_map<double, std::size_t> counts;
        // Infinite values are left out along with the missing ones.
        for (const double value : data.numbers)
            if (std::isfinite(value)) ++counts[value];
        // Sorted as numbers before they are formatted, so that among equal counts 2 comes before
        // 10; as text "10" would come first.
        std::vector<std::pair<double, std::size_t>> sorted(counts.begin(), counts.end());
        std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
            return a.second != b.second ? a.second > b.second : a.first < b.first;
        });
        values.reserve(sorted.size());
        for (const auto& [value, count] : sorted) values.push_back({format_value(value), count});
    }
    // Cut only after sorting, so the rarest values are the ones dropped.
    if (values.size() > cap) values.resize(cap);
    return values;
}

}  // namespace solvane
