#pragma once

#include <cstdint>
#include <unordered_map>
#include <unordered_set>

#include "core/records/node.h"

namespace solvane {

struct MergeResult {
    NodeList nodes;  // rebased independent copies, in incoming order
    std::unordered_map<std::int64_t, std::int64_t> id_map;  // kept incoming id -> new id
    int skipped_global = 0;    // incoming World and Camera rows left out
    int dropped_links = 0;     // links whose B-end is not among the merged nodes
    int rerooted = 0;          // nodes whose parent had no counterpart
    int cleared_channels = 0;  // nodes whose channel binding was cleared
    int count = 0;             // nodes.size()
};

// Sets every channel binding the node holds to 0, for a node leaving the scene whose channel map
// its bindings name. Returns whether any binding was set.
bool clear_channel_bindings(Node& node);

// Rebases `incoming` into a block of ids above every id of `existing` and above `issued` (ids
// handed out before, see next_node_id). Neither list changes.
[[nodiscard]] MergeResult merge_nodes(const NodeList& existing, const NodeList& incoming,
                                      std::int64_t issued = 0);

// Sets every node's branch_level to its depth, counting as parents only ids in `own_ids`;
// parent id 0 is never a parent. Nodes on a parent cycle keep their level.
void recompute_branch_levels(const NodeList& nodes,
                             const std::unordered_set<std::int64_t>& own_ids);

}  // namespace solvane
