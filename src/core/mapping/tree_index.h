#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <unordered_set>
#include <vector>

#include "core/records/node.h"

namespace solvane {

// The hierarchy of a node list, measured once in O(n): each row's parent row, depth, number of
// children and size of its subtree. A node hangs below the first row holding its parent_id (a
// link below its A-end, as it belongs to it). A parent id that no row holds makes a root; a
// cycle of parents (a damaged file) is cut where the walk first meets it, so every row is
// reached exactly once.
class TreeIndex {
  public:
    static constexpr std::size_t NO_ROW = std::numeric_limits<std::size_t>::max();

    explicit TreeIndex(const NodeList& nodes);

    [[nodiscard]] std::size_t size() const { return parent_.size(); }
    // The row the node hangs below in the walk; NO_ROW for a root (or where a cycle was cut).
    [[nodiscard]] std::size_t parent_row(std::size_t row) const { return parent_[row]; }
    // 0 for a root.
    [[nodiscard]] std::int64_t depth(std::size_t row) const { return depth_[row]; }
    [[nodiscard]] std::int64_t child_count(std::size_t row) const { return children_[row]; }
    // The node and everything below it: 1 for a leaf.
    [[nodiscard]] std::int64_t subtree_size(std::size_t row) const { return subtree_[row]; }
    // Rows in walk order: every parent before its children.
    [[nodiscard]] const std::vector<std::uint32_t>& walk_order() const { return order_; }

  private:
    std::vector<std::size_t> parent_;
    std::vector<std::int64_t> depth_, children_, subtree_;
    std::vector<std::uint32_t> order_;
};

// What collapsing subtrees hides: the view-side flag of each collapsed node hides every node
// below it; the node itself stays and shows how many it hides.
struct CollapseBadge {
    std::int64_t id = 0;
    std::size_t row = 0;
    std::int64_t hidden = 0;  // the nodes below it
};
struct CollapseResult {
    std::vector<char> hidden;           // per row: 1 when a collapsed node above hides it
    std::vector<CollapseBadge> badges;  // collapsed nodes that are themselves shown, scene order
    std::size_t hidden_count = 0;
};

// O(n) over the index. Collapsed ids that no row holds, or whose node has no children, hide
// nothing and get no badge.
[[nodiscard]] CollapseResult collapse_subtrees(const NodeList& nodes, const TreeIndex& tree,
                                               const std::unordered_set<std::int64_t>& collapsed);

// The ids to collapse so that nothing deeper than `depth` shows: every node at that depth that
// has children other than links, in scene order (links stay with the nodes they start from).
// Depth 0 leaves only the roots.
[[nodiscard]] std::vector<std::int64_t> collapse_to_depth(const NodeList& nodes,
                                                          const TreeIndex& tree,
                                                          std::int64_t depth);

}  // namespace solvane
