/*
 * Tests each row of a node list against a filter and turns the outcome into an edit of hide flags.
 * filter_nodes reads the column up front and then takes one of three paths: a search in text, a
 * comparison of numbers or a comparison of text. Each path fills the per-row flags, from which the
 * ids are gathered at the end. show_only_matching pairs those flags with nodes by row, so it needs
 * the same list in the same order; it records changes without touching the nodes.
 */
#include "core/mapping/node_filter.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "core/base/error.h"
#include "core/base/numeric.h"
#include "core/editing/select_by.h"
#include "core/mapping/text_fold.h"
#include "core/mapping/text_pattern.h"
#include "core/records/node_columns.h"

namespace solvane {

namespace {

bool is_text_test(FilterOp op) {
    return op == FilterOp::Contains || op == FilterOp::Matches;
}

// NaN is refused even if the text parses to it, because no ordering test against it could ever be
// true.
double number_or_throw(const std::string& text, const std::string& column) {
    const std::optional<double> number = parse_real(text);
    if (!number || std::isnan(*number))
        throw Error("\"" + text + "\" is not a number; \"" + column + "\" holds numbers.");
    return *number;
}

// Only Between looks at b, and it needs a <= b, which the callers ensure by swapping. The text
// tests fall to the default; filter_nodes handles them before it gets here.
template <class T>
bool compare(FilterOp op, const T& cell, const T& a, const T& b) {
    switch (op) {
        case FilterOp::Equal:
            return cell == a;
        case FilterOp::NotEqual:
            return cell != a;
        case FilterOp::Less:
            return cell < a;
        case FilterOp::LessEqual:
            return cell <= a;
        case FilterOp::Greater:
            return cell > a;
        case FilterOp::GreaterEqual:
            return cell >= a;
        case FilterOp::Between:
            return cell >= a && cell <= b;
        default:
            return false;
    }
}

}  // namespace

FilterResult filter_nodes(const NodeList& nodes, const NodeFilter& filter) {
    const std::string name = column_label(filter.column);
    if (filter.op == FilterOp::Between && filter.second_value.empty())
        throw Error("\"between\" needs two values for \"" + name + "\".");
    const ColumnData data = read_column(nodes, filter.column);
    const std::size_t n = nodes.size();
    FilterResult result;
    result.matches.assign(n, 0);

    if (is_text_test(filter.op)) {
        // The pattern or the folded needle is prepared once, before the loop. An empty optional
        // means a plain "contains" search.
        std::optional<TextPattern> pattern;
        std::string needle;
        if (filter.op == FilterOp::Matches)
            pattern.emplace(filter.value, filter.ignore_case);
        else
            needle = filter.ignore_case ? folded(filter.value) : filter.value;
        std::string cell_text, folded_text;
        for (std::size_t row = 0; row < n; ++row) {
            if (!is_bulk_selectable(nodes[row]->type)) continue;
            std::string_view cell;
            if (data.has_text()) {
                cell = data.texts[row];
            } else if (std::isfinite(data.numbers[row])) {
                cell_text = format_value(data.numbers[row]);
                cell = cell_text;
            }
            if (cell.empty()) continue;
            bool hit = false;
            if (pattern) {
                hit = pattern->search(cell);
            } else if (filter.ignore_case) {
                // Needle and cell must go through the same folding for the byte search to find a
                // match. The buffer is cleared and reused so that rows need not each allocate one.
                folded_text.clear();
                append_folded(folded_text, cell);
                hit = folded_text.find(needle) != std::string::npos;
            } else {
                hit = cell.find(needle) != std::string_view::npos;
            }
            result.matches[row] = hit;
        }
    } else if (is_numeric_column(filter.column, data)) {
        double a = number_or_throw(filter.value, name);
        double b = filter.op == FilterOp::Between ? number_or_throw(filter.second_value, name) : a;
        // Puts the ends in order: between 9 and 3 tests 3 to 9. For the other operators b equals a
        // and nothing is swapped.
        if (b < a) std::swap(a, b);
        for (std::size_t row = 0; row < n; ++row) {
            if (!is_bulk_selectable(nodes[row]->type)) continue;
            const double cell = data.numbers[row];
            // The finite test must come before the comparison: an infinite cell counts as missing,
            // and without the test it would match ">" for any finite value.
            result.matches[row] = std::isfinite(cell) ? compare(filter.op, cell, a, b)
                                                      : filter.op == FilterOp::NotEqual;
        }
    } else {
        // These views point into the filter's own strings, so no text is copied. The order is by
        // bytes, which puts "10" before "9".
        std::string_view a = filter.value;
        std::string_view b = filter.op == FilterOp::Between ? filter.second_value : a;
        if (b < a) std::swap(a, b);
        for (std::size_t row = 0; row < n; ++row) {
            if (!is_bulk_selectable(nodes[row]->type)) continue;
            const std::string_view cell = data.has_text() ? data.texts[row] : std::string_view();
            result.matches[row] =
                cell.empty() ? filter.op == FilterOp::NotEqual : compare(filter.op, cell, a, b);
        }
    }
    for (std::size_t row = 0; row < n; ++row)
        if (result.matches[row]) result.ids.push_back(nodes[row]->id);
    return result;
}

VisibilityEdit show_only_matching(const NodeList& nodes, const FilterResult& result,
                                  bool reveal_matching) {
    VisibilityEdit edit;
    FieldEdits::NumberColumn hide;
    // The edit names a field by its index in the node_fields table, obtained here as the distance
    // of the found entry from the table's start.
    hide.field = static_cast<std::size_t>(find_node_field("hide") - node_fields().data());
    // Rows beyond the shorter of the two lists are left out of the edit.
    const std::size_t n = std::min(nodes.size(), result.matches.size());
    for (std::size_t row = 0; row < n; ++row) {
        const Node& node = *nodes[row];
        if (!is_bulk_selectable(node.type)) continue;
        const bool match = result.matches[row] != 0;
        // Any non-zero hide counts as hidden. A matching node with hide 2 is recorded as 2 before
        // and 0 after, so undo restores the 2.
        std::int64_t after = node.hide;
        if (!match && node.hide == 0) {
            after = 1;
            edit.hidden.push_back(node.id);
        } else if (match && reveal_matching && node.hide != 0) {
            after = 0;
            edit.shown.push_back(node.id);
        } else {
            continue;
        }
        hide.rows.push_back(static_cast<std::uint32_t>(row));
        hide.before.push_back(node.hide);
        hide.after.push_back(after);
    }
    // When no flag changes, no column is added and the edit stays empty.
    if (!hide.rows.empty()) edit.edits.numbers.push_back(std::move(hide));
    return edit;
}

}  // namespace solvane
