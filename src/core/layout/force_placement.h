#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/layout/layout_hierarchy.h"
#include "core/layout/scene_layout.h"
#include "core/spatial/topology.h"

namespace solvane {

// Where the force layout puts every node it moves, in world coordinates. Springs are the
// parent links and the Link rows (type 7, ends `parent_id` and `child_id`) between nodes of
// the layout; the parents laid out stay where they are and hold their families.
struct ForcePlacement {
    std::vector<std::size_t> rows;         // moved, parents before their children
    std::vector<Vec3> world;               // per moved row
    std::vector<std::size_t> anchor_rows;  // the fixed parents whose children were moved
    double glyph_radius = 0.0;             // every moved glyph's drawn radius in the world
};

// The parents' whole families below them (the roots' for LayoutHierarchy::NO_ROW) take part.
// A World Grid parent is left out: on its map a child's place is its longitude and latitude.
// Nothing when `progress` cancels.
[[nodiscard]] std::optional<ForcePlacement> compute_force_placement(
    const NodeList& nodes, const LayoutHierarchy& hierarchy,
    std::span<const std::int64_t> parent_rows, const LayoutOptions& options,
    const LayoutProgress& progress);

// Writes the placement as the nodes' own fields, so that the engine's world positions are the
// placement's: every parent of a moved node (the fixed ones included) gets a cartesian topology
// (None, unless it already is one of those that read translate as a plain offset; a topo_scale
// of 0 becomes 1), and each moved node's translate is its world offset from its parent carried
// back through the parent's world basis. Moved nodes get one drawn radius: scale 1 under a moved
// parent, whose size they then share. Returns the number of nodes moved.
std::size_t apply_force_placement(NodeList& nodes, const LayoutHierarchy& hierarchy,
                                  const ForcePlacement& placement, double base_scale);

// Whether a parent of this topology places its children at translate * topo_scale, plainly.
[[nodiscard]] bool is_cartesian_topology(std::int64_t topo);

}  // namespace solvane
