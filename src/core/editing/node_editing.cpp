/*
 * Answers questions about the node hierarchy, places new objects and builds records for creation
 * and paste. Node lists are taken as const and parents are linked by id, so lookups scan the list
 * and results follow its order. New and pasted records are returned for the caller to insert. The
 * paste path relies on find_node to identify the copied root and on link_b_end to reconnect links.
 */
#include "core/editing/node_editing.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "core/editing/scene_merge.h"
#include "core/spatial/topology.h"

namespace solvane {

// The header spells this default as a plain 7, so the build stops here if the constant's value
// ever differs.
static_assert(NewObjectDefaults{}.topo == TOPO_POINT);

namespace {

// Rootness is read from branch_level, not parent_id, matching how siblings_of groups level-0
// nodes.
bool is_root_glyph(const Node& node) {
    return !is_non_visual_type(node.type) && node.type != NODE_TYPE_GRID && node.branch_level == 0;
}

// A link's B-end; 0 (no node) when missing or not a number.
std::int64_t link_b_end(const Node& link) {
    const std::optional<ExtraValue> value = link.extras.find("child_id");
    return value ? value->as_id().value_or(0) : 0;
}

// The caller must pass a level that agrees with parent_id; make_root_node and make_child_node are
// the two places that pair them.
NodePtr make_new_node(const NewObjectDefaults& defaults, std::int64_t id, std::int64_t parent_id,
                      std::int64_t level, PlacementXY xy, double z) {
    return std::make_shared<Node>(Node{.id = id,
                                       .type = NODE_TYPE_GLYPH,
                                       .parent_id = parent_id,
                                       .branch_level = level,
                                       .translate_x = xy.x,
                                       .translate_y = xy.y,
                                       .translate_z = z,
                                       .scale_x = defaults.scale_x,
                                       .scale_y = defaults.scale_y,
                                       .scale_z = defaults.scale_z,
                                       .color_r = defaults.color.r,
                                       .color_g = defaults.color.g,
                                       .color_b = defaults.color.b,
                                       .color_a = defaults.color.a,
                                       .geometry = defaults.geometry,
                                       .hide = 0,
                                       .topo = defaults.topo,
                                       .mesh_id = defaults.mesh_id});
}

}  // namespace

std::unordered_set<std::int64_t> descendants_of(const NodeList& nodes,
                                                const std::unordered_set<std::int64_t>& ids) {
    // One pass builds the child lists, so that a deep chain costs one walk, not one scan a level.
    std::unordered_map<std::int64_t, std::vector<std::int64_t>> children;
    for (const NodePtr& node : nodes)
        if (node->parent_id != 0) children[node->parent_id].push_back(node->id);

    // Starting from the ids themselves keeps them in the result even when no node in the list
    // carries them.
    std::unordered_set<std::int64_t> result = ids;
    std::vector<std::int64_t> frontier(ids.begin(), ids.end());
    while (!frontier.empty()) {
        const std::int64_t id = frontier.back();
        frontier.pop_back();
        const auto found = children.find(id);
        if (found == children.end()) continue;
        // A child joins the frontier just the first time it is seen, so a loop of parent ids still
        // ends.
        for (std::int64_t child : found->second)
            if (result.insert(child).second) frontier.push_back(child);
    }
    return result;
}

NodePtr find_node(const NodeList& nodes, std::int64_t id) {
    const auto found =
        std::find_if(nodes.begin(), nodes.end(), [id](const NodePtr& n) { return n->id == id; });
    return found == nodes.end() ? nullptr : *found;
}

NodeList siblings_of(const NodeList& nodes, const Node& node) {
    NodeList siblings;
    for (const NodePtr& other : nodes) {
        if (is_non_visual_type(other->type)) continue;
        // Level-0 nodes count as siblings whatever their parent_id says; deeper ones are matched
        // by parent_id without comparing levels.
        const bool sibling =
            node.branch_level == 0 ? other->branch_level == 0 : other->parent_id == node.parent_id;
        if (sibling) siblings.push_back(other);
    }
    return siblings;
}

NodePtr parent_target(const NodeList& nodes, const Node& node) {
    if (node.parent_id == 0) return nullptr;
    NodePtr parent = find_node(nodes, node.parent_id);
    if (!parent || is_non_visual_type(parent->type)) return nullptr;
    return parent;
}

NodePtr first_child_target(const NodeList& nodes, const Node& node) {
    if (node.id == 0) return nullptr;  // parent id 0 marks roots, not children of this node
    for (const NodePtr& other : nodes)
        if (other->parent_id == node.id && !is_non_visual_type(other->type)) return other;
    return nullptr;
}

NodePtr sibling_target(const NodeList& nodes, const NodePtr& node, int step) {
    const NodeList siblings = siblings_of(nodes, *node);
    // This compares pointers, not ids, so the caller must pass the list's own record; a copy with
    // the same id gives null.
    const auto at = std::find(siblings.begin(), siblings.end(), node);
    if (at == siblings.end()) return nullptr;
    const auto count = static_cast<std::ptrdiff_t>(siblings.size());
    // With three siblings, stepping +1 from index 2 asks for 3 and wraps to 0, and stepping -1
    // from index 0 wraps to 2.
    return siblings[static_cast<std::size_t>(wrap_index((at - siblings.begin()) + step, count))];
}

PlacementXY next_root_position(const NodeList& nodes, double step) {
    const Node* newest = nullptr;
    for (const NodePtr& node : nodes)
        if (is_root_glyph(*node) && (!newest || node->id > newest->id)) newest = node.get();
    if (!newest) return {};
    return step_from(newest->translate_x, newest->translate_y, step);
}

PlacementXY next_child_position(const NodeList& nodes, std::int64_t parent_id, double step) {
    std::int64_t count = 0;
    // For parent id 0 the count stays 0, since roots carry that id without being children of one
    // node.
    if (parent_id != 0)
        count = std::count_if(nodes.begin(), nodes.end(), [parent_id](const NodePtr& n) {
            return n->parent_id == parent_id && n->type != NODE_TYPE_LINK;
        });
    return wrapped_grid_offset(count, step);
}

NodePtr make_root_node(const NewObjectDefaults& defaults, std::int64_t id, PlacementXY xy,
                       double z) {
    return make_new_node(defaults, id, 0, 0, xy, z);
}

NodePtr make_child_node(const NewObjectDefaults& defaults, std::int64_t id, const Node& parent,
                        PlacementXY xy, double z) {
    return make_new_node(defaults, id, parent.id, parent.branch_level + 1, xy, z);
}

NodeList plan_paste(const NodeList& clipboard, std::int64_t root_id, std::int64_t first_id,
                    const PasteTarget& target, bool clear_channels) {
    // The whole id map is built before any record is copied, so a child or link may come before
    // the node it refers to in the clipboard.
    std::unordered_map<std::int64_t, std::int64_t> new_ids;
    for (std::size_t i = 0; i < clipboard.size(); ++i)
        new_ids.emplace(clipboard[i]->id, first_id + static_cast<std::int64_t>(i));
    const NodePtr root = find_node(clipboard, root_id);
    // A root copied from level 2 and pasted at level 1 gives -1, so its child at level 3 lands at
    // 2. If root_id is not in the clipboard, levels stay as they were and the target is not used.
    const std::int64_t level_delta = root ? target.branch_level - root->branch_level : 0;

    NodeList pasted;
    for (std::size_t i = 0; i < clipboard.size(); ++i) {
        // Working on a copy leaves the clipboard record unchanged, so the same clipboard can be
        // pasted again.
        auto node = std::make_shared<Node>(*clipboard[i]);
        if (node->type == NODE_TYPE_LINK) {
            const std::int64_t b_end = link_b_end(*node);
            const auto b_copy = b_end == 0 ? new_ids.end() : new_ids.find(b_end);
            // Skipping a link does not shift later ids: with first_id 100, dropping clipboard node
            // 1 leaves 101 unused and node 2 still gets 102, as new_ids already promised.
            if (b_copy == new_ids.end()) continue;
            node->extras.set("child_id", b_copy->second);
        }
        node->id = first_id + static_cast<std::int64_t>(i);
        node->branch_level += level_delta;
        // The root is recognised by pointer and takes the target's parent and position; the other
        // records keep their translate, which is relative to the copied structure.
        if (clipboard[i] == root) {
            node->parent_id = target.parent_id;
            node->translate_x = target.x;
            node->translate_y = target.y;
            node->translate_z = target.z;
        } else if (node->parent_id != 0) {
            // A parent that was not copied has no entry here, and the record then keeps its old
            // parent_id.
            if (const auto parent = new_ids.find(node->parent_id); parent != new_ids.end())
                node->parent_id = parent->second;
        }
        // This must follow the assignment of node->id above, or the extra would get the old id.
        // Records without the extra do not gain one.
        if (node->extras.contains("record_id")) node->extras.set("record_id", node->id);
        if (clear_channels) (void)clear_channel_bindings(*node);
        pasted.push_back(std::move(node));
    }
    return pasted;
}

}  // namespace solvane
