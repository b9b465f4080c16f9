#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/editing/scene_change.h"
#include "core/mapping/columns.h"

namespace solvane {

enum class FilterOp : std::uint8_t {
    Equal,
    NotEqual,
    Less,
    LessEqual,
    Greater,
    GreaterEqual,
    Between,
    Contains,
    Matches
};
inline constexpr int FILTER_OP_COUNT = 9;
inline constexpr std::array<std::string_view, FILTER_OP_COUNT> FILTER_OP_LABELS = {
    "=", "≠", "<", "≤", ">", "≥", "between", "contains", "matches"};

// Select By over any column. A numeric column compares numbers (the value must read as one);
// a text column compares text byte by byte. "contains" and "matches" (a regular expression)
// test the cell's text, or a number as the legend writes it, and ignore case when asked.
// "between" takes both ends, in either order, and includes them. A missing cell matches "≠"
// only.
struct NodeFilter {
    ColumnRef column{};
    FilterOp op = FilterOp::Equal;
    std::string value{};
    std::string second_value{};  // the other end of "between"
    bool ignore_case = true;     // "contains" and "matches"
};

struct FilterResult {
    std::vector<std::int64_t> ids;  // matching nodes, in scene order
    std::vector<char> matches;      // per row of the list: 1 when the node matches
};

// Tests the nodes Select By reaches (is_bulk_selectable): World, Camera and grid rows never
// match. Fails with an Error for an unknown column, a value that is not a number where numbers
// are compared, or an invalid pattern.
[[nodiscard]] FilterResult filter_nodes(const NodeList& nodes, const NodeFilter& filter);

// "Show Only Matching" as one undoable hide edit: every reachable node that does not match and
// is shown now gets hide 1; with `reveal_matching`, every matching node that is hidden gets
// hide 0. No other node is in the edit, so undo gives each node its own hide flag back, and
// nodes the filter leaves alone keep theirs.
struct VisibilityEdit {
    FieldEdits edits{};
    std::vector<std::int64_t> hidden{};  // ids the edit hides, scene order
    std::vector<std::int64_t> shown{};   // ids it shows
};
[[nodiscard]] VisibilityEdit show_only_matching(const NodeList& nodes, const FilterResult& result,
                                                bool reveal_matching = true);

}  // namespace solvane
