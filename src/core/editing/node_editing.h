#pragma once

#include <cstdint>
#include <unordered_set>

#include "core/records/node.h"
#include "core/spatial/placement.h"

namespace solvane {

// What a newly created object looks like, from the New Object Defaults form.
struct NewObjectDefaults {
    std::int64_t geometry = GEO_OCTA;
    std::int64_t mesh_id = 0;
    std::int64_t topo = 7;  // TOPO_POINT; core/topology.h would bring Eigen into widget headers
    double scale_x = 1.0, scale_y = 1.0, scale_z = 1.0;
    Rgba color{200, 200, 200, 255};
};

// ---------------------------------------------------------------------------------------------
// Hierarchy
// ---------------------------------------------------------------------------------------------

// `ids` with every node below them. A link belongs to its A-end (its parent_id); a link whose
// B-end alone is inside stays out. Parent id 0 means "no parent", also when a node has id 0.
[[nodiscard]] std::unordered_set<std::int64_t> descendants_of(
    const NodeList& nodes, const std::unordered_set<std::int64_t>& ids);

// The first node in list order with this id, or null.
[[nodiscard]] NodePtr find_node(const NodeList& nodes, std::int64_t id);

// In list order, leaving out World and Camera rows: for a level-0 node every level-0 node, else
// every node on the same parent (links included).
[[nodiscard]] NodeList siblings_of(const NodeList& nodes, const Node& node);

// Where the hierarchy keys move from `node`; null where they stay. World and Camera rows are
// never a target.
[[nodiscard]] NodePtr parent_target(const NodeList& nodes, const Node& node);
[[nodiscard]] NodePtr first_child_target(const NodeList& nodes, const Node& node);
// The sibling `step` places on (+1 next, -1 previous), wrapping around; null when `node` is not
// among its own siblings.
[[nodiscard]] NodePtr sibling_target(const NodeList& nodes, const NodePtr& node, int step);

// ---------------------------------------------------------------------------------------------
// Placement and new records
// ---------------------------------------------------------------------------------------------

// One step on from the newest root glyph (highest id; grids, World and Camera rows do not
// count), or (0, 0) when there is none.
[[nodiscard]] PlacementXY next_root_position(const NodeList& nodes, double step);

// The lattice point of the parent's next child: its ordinal is the number of the parent's
// children that are not links (a link ignores its translate and must not leave a hole).
[[nodiscard]] PlacementXY next_child_position(const NodeList& nodes, std::int64_t parent_id,
                                              double step);

[[nodiscard]] NodePtr make_root_node(const NewObjectDefaults& defaults, std::int64_t id,
                                     PlacementXY xy, double z);
[[nodiscard]] NodePtr make_child_node(const NewObjectDefaults& defaults, std::int64_t id,
                                      const Node& parent, PlacementXY xy, double z);

// ---------------------------------------------------------------------------------------------
// Paste
// ---------------------------------------------------------------------------------------------

// Where a pasted subtree's root goes: under `parent_id` (0: a root) at `branch_level`.
struct PasteTarget {
    std::int64_t parent_id = 0;
    std::int64_t branch_level = 0;
    double x = 0.0, y = 0.0, z = 0.0;
};

// Fresh records for the copied subtree `clipboard` (whose root has id `root_id`): clipboard node
// i takes id `first_id + i`, parents inside the copy follow their copies, levels shift with the
// root's. A link whose B-end was not copied is left out, though its id stays used. A record_id
// extra follows the new id; channel bindings are cleared when asked (a copy from another scene,
// whose channel map they name).
[[nodiscard]] NodeList plan_paste(const NodeList& clipboard, std::int64_t root_id,
                                  std::int64_t first_id, const PasteTarget& target,
                                  bool clear_channels);

}  // namespace solvane
