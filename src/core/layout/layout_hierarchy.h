#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/records/node.h"

namespace solvane {

// Rows that a layout may move: glyphs and the like. The World and Camera rows are settings,
// links are drawn between their ends, and World Grids are maps whose place the user chose.
[[nodiscard]] bool is_layout_movable(const Node& node);

// The hierarchy as the layouts see it, resolved like the transform engine resolves it (parent id
// 0, an own id or a missing id make a root; a shared id means the last node with it), with the
// movable children of every row gathered in list order.
struct LayoutHierarchy {
    static constexpr std::int64_t NO_ROW = -1;

    std::vector<std::int64_t> parent_row;    // per row; NO_ROW for a root
    std::vector<std::size_t> child_begin;    // per row + 1: its children are children[begin, next)
    std::vector<std::size_t> children;       // movable rows, grouped by parent row
    std::vector<std::size_t> movable_roots;  // movable rows without a parent, in list order

    [[nodiscard]] std::span<const std::size_t> children_of(std::size_t row) const {
        return {children.data() + child_begin[row], child_begin[row + 1] - child_begin[row]};
    }
};

[[nodiscard]] LayoutHierarchy resolve_layout_hierarchy(const NodeList& nodes);

// The parents a layout works on: the rows of these ids (those no node has are left out,
// repeated ones count once) or, when the list is empty, every row with a movable child. The id
// 0 stands for the scene's roots; an empty list includes them when there is more than one.
// Rows are in list order, the roots' stand-in (NO_ROW) first.
[[nodiscard]] std::vector<std::int64_t> layout_parent_rows(
    const NodeList& nodes, const LayoutHierarchy& hierarchy,
    std::span<const std::int64_t> parent_ids);

}  // namespace solvane
