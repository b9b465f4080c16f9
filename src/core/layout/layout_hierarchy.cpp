/*
 * Turns the parent ids of a flat node list into row numbers, groups the movable children of all
 * parents in one shared array, and picks the parent rows that a layout should visit. Everything
 * after the id lookup speaks in rows, so a hierarchy is valid only for the node list it was
 * resolved from, and only while that list keeps its order.
 */
#include "core/layout/layout_hierarchy.h"

#include <algorithm>

#include "core/records/id_row_map.h"

namespace solvane {

bool is_layout_movable(const Node& node) {
    return !is_non_visual_type(node.type) && node.type != NODE_TYPE_LINK &&
           node.type != NODE_TYPE_GRID;
}

LayoutHierarchy resolve_layout_hierarchy(const NodeList& nodes) {
    const std::size_t n = nodes.size();
    IdRowMap row_of_id;
    row_of_id.reserve(n);
    for (const NodePtr& node : nodes) row_of_id.push_row_replacing(node->id);

    LayoutHierarchy h;
    h.parent_row.assign(n, LayoutHierarchy::NO_ROW);
    h.child_begin.assign(n + 1, 0);
    // Parents are recorded for unmovable rows too; the movable test applies only to the child
    // lists and the roots gathered below.
    for (std::size_t row = 0; row < n; ++row) {
        const Node& node = *nodes[row];
        if (node.parent_id == 0 || node.parent_id == node.id) continue;
        const auto parent = row_of_id.find(node.parent_id);
        if (!parent || *parent == row) continue;
        h.parent_row[row] = static_cast<std::int64_t>(*parent);
    }
    // A counting sort by parent keeps each parent's children in list order.
    for (std::size_t row = 0; row < n; ++row)
        if (is_layout_movable(*nodes[row])) {
            if (h.parent_row[row] == LayoutHierarchy::NO_ROW)
                h.movable_roots.push_back(row);
            else
                ++h.child_begin[static_cast<std::size_t>(h.parent_row[row]) + 1];
        }
    // Counts were stored one slot late, so the running sum turns them into start offsets. With
    // three rows, where 1 and 2 are children of 0, the counts 0, 2, 0, 0 become 0, 2, 2, 2: row 0
    // owns children[0, 2) and the others own empty ranges.
    for (std::size_t row = 0; row < n; ++row) h.child_begin[row + 1] += h.child_begin[row];
    h.children.resize(h.child_begin[n]);
    // Write cursors, one per parent, copied so that child_begin keeps the starts while the cursors
    // advance.
    std::vector<std::size_t> next(h.child_begin.begin(), h.child_begin.end() - 1);
    for (std::size_t row = 0; row < n; ++row)
        if (is_layout_movable(*nodes[row]) && h.parent_row[row] != LayoutHierarchy::NO_ROW)
            h.children[next[static_cast<std::size_t>(h.parent_row[row])]++] = row;
    return h;
}

std::vector<std::int64_t> layout_parent_rows(const NodeList& nodes,
                                             const LayoutHierarchy& hierarchy,
                                             std::span<const std::int64_t> parent_ids) {
    const std::size_t n = nodes.size();
    std::vector<std::int64_t> rows;
    if (parent_ids.empty()) {
        // A single movable root is left where it stands unless id 0 is named.
        if (hierarchy.movable_roots.size() > 1) rows.push_back(LayoutHierarchy::NO_ROW);
        for (std::size_t row = 0; row < n; ++row)
            if (!hierarchy.children_of(row).empty()) rows.push_back(static_cast<std::int64_t>(row));
        return rows;
    }
    IdRowMap row_of_id;
    row_of_id.reserve(n);
    for (const NodePtr& node : nodes) row_of_id.push_row_replacing(node->id);
    bool roots = false;
    for (std::int64_t id : parent_ids) {
        if (id == 0) {
            roots = true;
        } else if (const auto row = row_of_id.find(id)) {
            // A named row is kept even when it has no movable child, so callers must cope with
            // empty families.
            rows.push_back(static_cast<std::int64_t>(*row));
        }
    }
    // Sorting rows rather than ids gives list order: ids 7, 3, 7 at rows 5 and 2 yield 5, 2, 5,
    // then 2, 5.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    if (roots) rows.insert(rows.begin(), LayoutHierarchy::NO_ROW);
    return rows;
}

}  // namespace solvane
