#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>

#include "core/base/block_storage.h"
#include "core/records/id_row_map.h"
#include "core/records/node.h"
#include "core/spatial/topology.h"

namespace solvane {

// The placement fields lead the node record: its first bytes up to rotation_mode hold all that
// placing or drawing a node reads of it and of its parent (World Grid extents aside).
inline constexpr std::size_t NODE_PLACEMENT_BYTES =
    offsetof(Node, rotation_mode) + sizeof(Node::rotation_mode);

// World-space state of one node list, one row per node in list order. Bases carry rotation and
// raw scale (never base_scale, which would compound once per level) down the hierarchy, so that
// a non-uniform stretch of an ancestor distorts descendants along the right world axes.
struct SceneTransforms {
    IdRowMap row_of_id;                    // first node with each id
    BlockVector<std::int64_t> eff_parent;  // row of the parent; -1 for a root
    BlockVector<Mat3> world_basis;         // parent_basis * child_local * diag(raw scale)
    BlockVector<Mat3> child_local;         // topology base rotation * own rotation
    BlockVector<Vec3> world_pos;
    BlockVector<std::int64_t> depth;  // 0 for a root
    // Whether the row's parent was a World Grid when the row was last placed: a grid passes on
    // its rotation chain but not its own scale.
    BlockVector<std::uint8_t> under_grid;

    [[nodiscard]] std::size_t size() const { return eff_parent.size(); }
    [[nodiscard]] std::optional<std::size_t> row(std::int64_t id) const {
        return row_of_id.find(id);
    }

    // What the row's own part is composed onto: identity for a root, else the parent's world
    // basis, or under a World Grid the grid's parent basis times its child_local. Derived on
    // request from the stored rows, by the very products the pass used, rather than stored: that
    // saves 72 of some 350 bytes a row.
    [[nodiscard]] Mat3 parent_basis(std::size_t row) const;

    // Storage held, in bytes.
    [[nodiscard]] std::size_t memory_bytes() const;
};

// Every node's world state, computed level by level. Broken hierarchies resolve to a forest:
// a missing or own parent makes a root (parent id 0 always does, even if some node has id 0), a
// parent id shared by several nodes means the last of them, and each parent cycle is cut at the
// first of its members reached in list order. `offset_bases`, when given (one per row), carries
// each parent's children's offsets in place of the parent's world basis.
[[nodiscard]] SceneTransforms compute_world_transforms(const NodeList& nodes, double base_scale,
                                                       std::span<const Mat3> offset_bases = {});

// The same, into an existing state whose storage is reused.
void recompute_world_transforms(const NodeList& nodes, double base_scale, SceneTransforms& state,
                                std::span<const Mat3> offset_bases = {});

// Recomputes the given rows in place after their placement fields changed. The rows must be
// closed under descendants, and the list, its order and every parent_id must be unchanged since
// `state` was computed. Rows outside the state are ignored, repeated rows count once.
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
