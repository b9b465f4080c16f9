#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <unordered_set>
#include <vector>

#include "core/mapping/tree_index.h"
#include "core/records/node.h"

namespace solvane {

// A scene this large opens with everything below COLLAPSE_ON_OPEN_DEPTH collapsed: drawing it
// whole would keep the view busy for seconds a frame and show only a cloud.
inline constexpr std::size_t COLLAPSE_ON_OPEN_NODES = 1'000'000;
inline constexpr std::int64_t COLLAPSE_ON_OPEN_DEPTH = 3;
// The depths the Collapse to Depth commands offer.
inline constexpr std::int64_t COLLAPSE_DEPTH_MIN = 1;
inline constexpr std::int64_t COLLAPSE_DEPTH_MAX = 9;

// The view's collapsed subtrees: which nodes are collapsed (by id) and what that hides. It is
// view state, not scene content: never recorded for undo, never saved. The outcome is written
// into each record's `under_collapsed`, which the visibility rules read, so that drawing,
// picking, labels, counts and exports all hide the same nodes. Every change costs one O(n) pass
// over the list (the hierarchy measured, the hidden rows marked).
class CollapsedSubtrees {
  public:
    [[nodiscard]] const std::unordered_set<std::int64_t>& ids() const { return ids_; }
    [[nodiscard]] bool empty() const { return ids_.empty(); }
    [[nodiscard]] bool contains(std::int64_t id) const { return ids_.contains(id); }
    // The collapsed nodes that are themselves shown, in scene order, with what each hides.
    [[nodiscard]] const std::vector<CollapseBadge>& badges() const { return badges_; }
    // The nodes some collapsed node hides, with the links that end inside what it hides.
    [[nodiscard]] std::size_t hidden_count() const { return hidden_count_; }
    // Bumped whenever what is hidden or badged may have changed.
    [[nodiscard]] std::uint64_t revision() const { return revision_; }

    // Collapses these nodes; ids without a node or without children are left alone. Returns how
    // many were newly collapsed.
    std::size_t collapse(NodeList& nodes, std::span<const std::int64_t> ids);
    // Expands these nodes and every collapsed node above them, so that each of them shows (the
    // collapsed nodes below them stay collapsed). Returns how many were expanded.
    std::size_t expand(NodeList& nodes, std::span<const std::int64_t> ids);
    // Returns how many were expanded.
    std::size_t expand_all(NodeList& nodes);
    // Replaces what is collapsed so that nothing deeper than `depth` shows (depth 0: the roots).
    void collapse_to_depth(NodeList& nodes, std::int64_t depth);
    // After records were inserted, removed or given other parents: the same ids, the hidden
    // rows found anew. Records appended since carry no mark of their own from elsewhere.
    void refresh(NodeList& nodes);
    // A new scene: nothing collapsed, every mark cleared.
    void reset(NodeList& nodes);

  private:
    // Marks the rows from the tree and the current ids.
    void _apply(NodeList& nodes, const TreeIndex& tree);
    void _clear(NodeList& nodes);

    std::unordered_set<std::int64_t> ids_;
    std::vector<CollapseBadge> badges_;
    std::size_t hidden_count_ = 0;
    std::uint64_t revision_ = 0;
};

}  // namespace solvane
