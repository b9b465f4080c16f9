/*
 * Copies incoming nodes into a fresh run of ids so that they can join an existing list without
 * clashes. merge_nodes first chooses the rows to keep and gives each an offset, then turns offsets
 * into ids, and only then rewrites parents and link ends, since a node may refer to one that comes
 * later in the list. Channel bindings are zeroed on the copies, and branch levels are recomputed
 * last, from the final parents.
 */
#include "core/editing/scene_merge.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/base/error.h"

namespace solvane {

namespace {

// The node columns that name a channel of the scene's own channel map.
constexpr std::array<std::string_view, 5> CHANNEL_BINDING_KEYS = {
    "ch_input_id", "np_ch_in_id", "ch_input_id ", "ch_output_id", "np_ch_out_id"};

}  // namespace

// Touches only keys the node already has, so no binding column is added to a node that lacked it.
bool clear_channel_bindings(Node& node) {
    bool held_binding = false;
    for (std::string_view key : CHANNEL_BINDING_KEYS) {
        const std::optional<ExtraValue> value = node.extras.find(key);
        if (!value) continue;
        const std::optional<std::int64_t> id = value->as_id();
        // A value that does not read as an id also counts as a binding; only a plain 0 does not.
        held_binding = held_binding || !id || *id != 0;
        node.extras.set(key, std::int64_t{0});
    }
    return held_binding;
}

MergeResult merge_nodes(const NodeList& existing, const NodeList& incoming, std::int64_t issued) {
    MergeResult result;
    if (incoming.empty()) return result;

    // With existing ids up to 40 and `issued` at 50, numbering starts at 51, so ids handed out
    // earlier are not reused.
    std::int64_t largest = std::max<std::int64_t>(issued, 0);
    for (const NodePtr& node : existing) largest = std::max(largest, node->id);
    const std::int64_t next_id = largest + 1;

    // The first incoming World row stays only when the scene has none, so that merging into an
    // empty scene still brings its settings.
    bool keep_world = find_world_node(existing) == nullptr;
    std::vector<const Node*> kept;
    for (const NodePtr& node : incoming) {
        const bool world = node->type == NODE_TYPE_WORLD;
        if (world && keep_world) {
            keep_world = false;
        } else if (is_non_visual_type(node->type)) {
            ++result.skipped_global;
            continue;
        }
        // emplace ignores a repeated incoming id, so references to it resolve to the first node
        // that had it, while each copy still gets its own new id.
        result.id_map.emplace(node->id, kept.size());  // offset now, id once the block fits
        kept.push_back(node.get());
    }

    if (static_cast<std::uint64_t>(INT64_MAX - largest) < kept.size())
        throw Error(
            "Cannot merge: the scene's node ids are too close to the largest possible id "
            "to number " +
            std::to_string(kept.size()) + " more node(s).");

    // Offsets 0, 1 and 2 become 51, 52 and 53 when next_id is 51.
    for (auto& [old_id, new_id] : result.id_map) new_id += next_id;
    std::unordered_set<std::int64_t> new_ids;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        auto node = std::make_shared<Node>(*kept[i]);
        // Taken from the position in `kept`, matching the offsets in id_map; a link dropped below
        // therefore leaves a gap in the ids.
        node->id = next_id + static_cast<std::int64_t>(i);
        if (node->parent_id != 0) {
            auto parent = result.id_map.find(node->parent_id);
            if (parent != result.id_map.end()) {
                node->parent_id = parent->second;
            } else {
                node->parent_id = 0;
                ++result.rerooted;
            }
        }
        if (node->type == NODE_TYPE_LINK) {
            const std::optional<ExtraValue> b_end = node->extras.find("child_id");
            // A missing or unreadable end becomes 0 and is looked up like any other id.
            const std::int64_t old_b = b_end ? b_end->as_id().value_or(0) : 0;
            auto mapped = result.id_map.find(old_b);
            if (mapped == result.id_map.end()) {
                ++result.dropped_links;
                continue;
            }
            node->extras.set("child_id", mapped->second);
        }
        if (node->extras.contains("record_id")) node->extras.set("record_id", node->id);
        if (clear_channel_bindings(*node)) ++result.cleared_channels;
        new_ids.insert(node->id);
        result.nodes.push_back(std::move(node));
    }
    // Needs the new ids and parents in place, as it finds children through them.
    recompute_branch_levels(result.nodes, new_ids);
    result.count = static_cast<int>(result.nodes.size());
    return result;
}

void recompute_branch_levels(const NodeList& nodes,
                             const std::unordered_set<std::int64_t>& own_ids) {
    std::unordered_map<std::int64_t, std::vector<Node*>> children;
    std::vector<Node*> level;
    for (const NodePtr& node : nodes) {
        if (node->parent_id != 0 && own_ids.contains(node->parent_id))
            children[node->parent_id].push_back(node.get());
        else
            level.push_back(node.get());
    }
    // Breadth first from the roots; a node on a parent cycle is never reached and keeps its level.
    std::unordered_set<const Node*> visited;
    for (std::int64_t depth = 0; !level.empty(); ++depth) {
        std::vector<Node*> next;
        for (Node* node : level) {
            // Nodes sharing an id each queue the same children, so a child can turn up twice; the
            // first visit sets its level.
            if (!visited.insert(node).second) continue;
            node->branch_level = depth;
            auto it = children.find(node->id);
            if (it != children.end()) next.insert(next.end(), it->second.begin(), it->second.end());
        }
        level = std::move(next);
    }
}

}  // namespace solvane
