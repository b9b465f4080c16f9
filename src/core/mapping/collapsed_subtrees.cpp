#include "core/mapping/collapsed_subtrees.h"

#include "core/spatial/link_geometry.h"

namespace solvane {

namespace {

// A link whose B-end a collapsed node hides would end where nothing is drawn: it is hidden with
// that end (its A-end's subtree already took the links hanging below it).
void hide_links_into_hidden(const NodeList& nodes, CollapseResult& result) {
    std::unordered_set<std::int64_t> ends;
    for (std::size_t row = 0; row < nodes.size(); ++row)
        if (!result.hidden[row] && nodes[row]->type == NODE_TYPE_LINK)
            if (const std::int64_t b = link_b_end(*nodes[row]); b != 0) ends.insert(b);
    if (ends.empty()) return;
    std::unordered_set<std::int64_t> hidden_ends;
    for (std::size_t row = 0; row < nodes.size(); ++row)
        if (result.hidden[row] && ends.contains(nodes[row]->id)) hidden_ends.insert(nodes[row]->id);
    if (hidden_ends.empty()) return;
    for (std::size_t row = 0; row < nodes.size(); ++row) {
        if (result.hidden[row] || nodes[row]->type != NODE_TYPE_LINK) continue;
        if (!hidden_ends.contains(link_b_end(*nodes[row]))) continue;
        result.hidden[row] = 1;
        ++result.hidden_count;
    }
}

}  // namespace

void CollapsedSubtrees::_clear(NodeList& nodes) {
    ++revision_;
    for (const NodePtr& node : nodes) node->under_collapsed = false;
    badges_.clear();
    hidden_count_ = 0;
}

void CollapsedSubtrees::_apply(NodeList& nodes, const TreeIndex& tree) {
    if (ids_.empty()) return _clear(nodes);
    ++revision_;
    CollapseResult result = collapse_subtrees(nodes, tree, ids_);
    if (result.hidden_count > 0) hide_links_into_hidden(nodes, result);
    for (std::size_t row = 0; row < nodes.size(); ++row)
        nodes[row]->under_collapsed = result.hidden[row] != 0;
    badges_ = std::move(result.badges);
    hidden_count_ = result.hidden_count;
}

std::size_t CollapsedSubtrees::collapse(NodeList& nodes, std::span<const std::int64_t> ids) {
    if (ids.empty()) return 0;
    const std::unordered_set<std::int64_t> wanted(ids.begin(), ids.end());
    const TreeIndex tree(nodes);
    std::size_t added = 0;
    for (std::size_t row = 0; row < nodes.size(); ++row) {
        const std::int64_t id = nodes[row]->id;
        if (wanted.contains(id) && tree.child_count(row) > 0 && ids_.insert(id).second) ++added;
    }
    if (added > 0) _apply(nodes, tree);
    return added;
}

std::size_t CollapsedSubtrees::expand(NodeList& nodes, std::span<const std::int64_t> ids) {
    if (ids.empty() || ids_.empty()) return 0;
    const std::unordered_set<std::int64_t> wanted(ids.begin(), ids.end());
    const TreeIndex tree(nodes);
    std::size_t removed = 0;
    for (std::size_t row = 0; row < nodes.size(); ++row) {
        if (!wanted.contains(nodes[row]->id)) continue;
        // The node itself, then each collapsed node on its way up to its root.
        for (std::size_t at = row; at != TreeIndex::NO_ROW; at = tree.parent_row(at))
            removed += ids_.erase(nodes[at]->id);
    }
    if (removed > 0) _apply(nodes, tree);
    return removed;
}

std::size_t CollapsedSubtrees::expand_all(NodeList& nodes) {
    const std::size_t removed = ids_.size();
    if (removed == 0) return 0;
    ids_.clear();
    _clear(nodes);
    return removed;
}

void CollapsedSubtrees::collapse_to_depth(NodeList& nodes, std::int64_t depth) {
    const TreeIndex tree(nodes);
    const std::vector<std::int64_t> ids = solvane::collapse_to_depth(nodes, tree, depth);
    ids_ = {ids.begin(), ids.end()};
    _apply(nodes, tree);
}

void CollapsedSubtrees::refresh(NodeList& nodes) {
    if (ids_.empty()) {
        // Only records that came with a mark (copies pasted from a collapsed scene) need one
        // cleared; a scene with nothing collapsed is otherwise left as it is.
        bool marked = false;
        for (const NodePtr& node : nodes) marked = marked || node->under_collapsed;
        if (!marked) return;
        _clear(nodes);
        return;
    }
    _apply(nodes, TreeIndex(nodes));
}

void CollapsedSubtrees::reset(NodeList& nodes) {
    ids_.clear();
    _clear(nodes);
}

}  // namespace solvane
