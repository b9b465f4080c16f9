/*
 * Resolves parent ids into a walkable forest and uses it to decide what collapsing hides. The
 * constructor groups children by parent, walks breadth first to set parents, depths and order_,
 * then sums subtree sizes backwards along that order. collapse_to_depth() picks ids that can be
 * passed to collapse_subtrees(), which carries hiding down the walk order. Both need the same node
 * list the index was built from.
 */
#include "core/mapping/tree_index.h"

#include "core/records/id_row_map.h"

namespace solvane {

TreeIndex::TreeIndex(const NodeList& nodes)
    : parent_(nodes.size(), NO_ROW),
      depth_(nodes.size(), 0),
      children_(nodes.size(), 0),
      subtree_(nodes.size(), 1) {
    const std::size_t n = nodes.size();
    IdRowMap rows;
    rows.reserve(n);
    for (const NodePtr& node : nodes) rows.push_row(node->id);

    // Children as one array of rows grouped by parent (counting sort), so the walk needs no
    // allocation per node.
    std::vector<std::size_t> stated_parent(n, NO_ROW);
    // Counts go one slot up so that the running sum yields start offsets: for parents none, 0, 0,
    // 1 it becomes 0, 2, 3, 3, 3 and the child rows are 1, 2, 3.
    std::vector<std::uint32_t> first_child(n + 1, 0);
    for (std::size_t row = 0; row < n; ++row) {
        const std::int64_t parent_id = nodes[row]->parent_id;
        if (parent_id == 0) continue;
        const std::optional<std::size_t> parent = rows.find(parent_id);
        // An unknown parent, or a node naming itself, leaves the row a root.
        if (!parent || *parent == row) continue;
        stated_parent[row] = *parent;
        ++children_[*parent];
        ++first_child[*parent + 1];
    }
    for (std::size_t row = 0; row < n; ++row) first_child[row + 1] += first_child[row];
    std::vector<std::uint32_t> child_rows(first_child[n]);
    // A separate write cursor per parent, as the walk still needs first_child intact; siblings
    // keep list order.
    std::vector<std::uint32_t> fill(first_child.begin(), first_child.end() - 1);
    for (std::size_t row = 0; row < n; ++row)
        if (stated_parent[row] != NO_ROW)
            child_rows[fill[stated_parent[row]]++] = static_cast<std::uint32_t>(row);

    // Breadth first from the roots, then from any row not yet reached (a cycle), which becomes
    // a root of its own.
    order_.reserve(n);
    std::vector<char> reached(n, 0);
    // order_ doubles as the queue, and starting at its current end avoids walking earlier trees
    // again.
    auto walk_from = [&](std::size_t root) {
        std::size_t next = order_.size();
        reached[root] = 1;
        order_.push_back(static_cast<std::uint32_t>(root));
        for (; next < order_.size(); ++next) {
            const std::uint32_t row = order_[next];
            for (std::uint32_t c = first_child[row]; c < first_child[row + 1]; ++c) {
                const std::uint32_t child = child_rows[c];
                // Each row is listed under one parent, so only a row that the second loop below
                // made a root can be met again.
                if (reached[child]) continue;
                reached[child] = 1;
                parent_[child] = row;
                depth_[child] = depth_[row] + 1;
                order_.push_back(child);
            }
        }
    };
    for (std::size_t row = 0; row < n; ++row)
        if (stated_parent[row] == NO_ROW) walk_from(row);
    // Must follow all true roots, or rows merely waiting for their parent would be cut off as
    // roots.
    for (std::size_t row = 0; row < n; ++row)
        if (!reached[row]) walk_from(row);

    // Backwards, children come before their parent, so each size is final when added: a chain of
    // three ends as 3, 2, 1.
    for (std::size_t i = n; i-- > 0;) {
        const std::uint32_t row = order_[i];
        if (parent_[row] != NO_ROW) subtree_[parent_[row]] += subtree_[row];
    }
}

CollapseResult collapse_subtrees(const NodeList& nodes, const TreeIndex& tree,
                                 const std::unordered_set<std::int64_t>& collapsed) {
    CollapseResult result;
    const std::size_t n = tree.size();
    // Sized before the early return, so callers can index it by row even when nothing is
    // collapsed.
    result.hidden.assign(n, 0);
    if (collapsed.empty()) return result;
    std::vector<char> folds(n, 0);
    for (std::size_t row = 0; row < n; ++row)
        folds[row] = collapsed.count(nodes[row]->id) > 0 && tree.subtree_size(row) > 1;
    // Parents come first in this order, so one look at the parent covers all ancestors.
    for (const std::uint32_t row : tree.walk_order()) {
        const std::size_t parent = tree.parent_row(row);
        if (parent != TreeIndex::NO_ROW && (result.hidden[parent] || folds[parent])) {
            result.hidden[row] = 1;
            ++result.hidden_count;
        }
    }
    // A subtree of 5 shows a badge of 4; a collapsed node hidden by another gets none.
    for (std::size_t row = 0; row < n; ++row)
        if (folds[row] && !result.hidden[row])
            result.badges.push_back({nodes[row]->id, row, tree.subtree_size(row) - 1});
    return result;
}

std::vector<std::int64_t> collapse_to_depth(const NodeList& nodes, const TreeIndex& tree,
                                            std::int64_t depth) {
    // A link is drawn between its ends, not a level below its A-end: a node whose only
    // children are links keeps them in view.
    std::vector<char> has_glyph_child(tree.size(), 0);
    // Only parents exactly at the depth are marked, since collapsing them hides everything further
    // down; a negative depth marks none.
    for (std::size_t row = 0; row < tree.size(); ++row) {
        const std::size_t parent = tree.parent_row(row);
        if (parent != TreeIndex::NO_ROW && nodes[row]->type != NODE_TYPE_LINK &&
            tree.depth(parent) == depth)
            has_glyph_child[parent] = 1;
    }
    std::vector<std::int64_t> ids;
    for (std::size_t row = 0; row < tree.size(); ++row)
        if (has_glyph_child[row]) ids.push_back(nodes[row]->id);
    return ids;
}

}  // namespace solvane
