#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "core/node.h"
#include "core/topology.h"

namespace solvane {

// World-space state of one node list, one row per node in list order. Bases carry rotation and
// raw scale (never base_scale, which would compound once per level) down the hierarchy, so that
// a non-uniform stretch of an ancestor distorts descendants along the right world axes.
struct SceneTransforms {
    std::unordered_map<std::int64_t, std::size_t> row_of_id;  // first node with each id
    std::vector<std::int64_t> eff_parent;                     // row of the parent; -1 for a root
    std::vector<Mat3> world_basis;   // parent_basis * child_local * diag(raw scale)
    std::vector<Mat3> parent_basis;  // what the node's own part is composed onto
    std::vector<Mat3> child_local;   // topology base rotation * own rotation
    std::vector<Vec3> world_pos;
    std::vector<std::int64_t> depth;  // 0 for a root

    [[nodiscard]] std::size_t size() const { return eff_parent.size(); }
    [[nodiscard]] std::optional<std::size_t> row(std::int64_t id) const;
};

// Every node's world state, computed level by level. Broken hierarchies resolve to a forest:
// a missing or own parent makes a root, a parent id shared by several nodes means the last of
// them, and each parent cycle is cut at the first of its members reached in list order.
// `offset_bases`, when given (one per row), carries each parent's children's offsets in place of
// the parent's world basis.
[[nodiscard]] SceneTransforms compute_world_transforms(const NodeList& nodes, double base_scale,
                                                       std::span<const Mat3> offset_bases = {});

// Recomputes the given rows in place after their placement fields changed. The rows must be
// closed under descendants, and the list, its order and every parent_id must be unchanged since
// `state` was computed. Rows outside the state are ignored.
void update_world_transform_rows(const NodeList& nodes, double base_scale, SceneTransforms& state,
                                 std::span<const std::size_t> rows);

struct WorldBases {
    std::unordered_map<std::int64_t, Mat3> world_basis, parent_basis, child_local;
};

// The bases of every id (the first node with it); base_scale plays no part in them.
[[nodiscard]] WorldBases compute_world_bases(const NodeList& nodes);

// The world position of every id (the first node with it), with each parent's entry of `bases`
// carrying its children's offsets; parents missing from `bases`, or all when it is null, use the
// identity.
[[nodiscard]] std::unordered_map<std::int64_t, Vec3> compute_world_positions(
    const NodeList& nodes, double base_scale,
    const std::unordered_map<std::int64_t, Mat3>* bases = nullptr);

}  // namespace solvane
