#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/base/block_storage.h"
#include "core/records/node.h"
#include "core/spatial/child_index.h"
#include "core/spatial/topology.h"
#include "core/spatial/world_transforms.h"

namespace solvane {

inline constexpr double DEFAULT_BASE_SCALE = 3.0;
inline constexpr double NO_SCALE_FLOOR = 0.0;
inline constexpr double DEFAULT_SCALE_FLOOR = 0.2;

// How one node is drawn: a unit shape placed by `matrix`.
struct DrawData {
    Mat4 matrix = Mat4::Identity();
    GlMatrix gl_matrix{};
    double radius = 0.0;  // world-space bounding-sphere radius of a unit shape, without margin
};

// Every node's draw data, one row per node in list order. The double-precision matrix is kept
// without its constant bottom row, and the single-precision one the drawing calls take is made
// from it when a row is drawn: storing that too would cost a million-node scene 64 MB.
struct DrawArrays {
    BlockVector<Mat34> matrix;
    BlockVector<double> radius;

    [[nodiscard]] std::size_t size() const { return matrix.size(); }
    [[nodiscard]] bool empty() const { return matrix.empty(); }
    [[nodiscard]] DrawData operator[](std::size_t row) const {
        return {to_mat4(matrix[row]), gl_matrix(row), radius[row]};
    }
    // Ready for glMultMatrixf.
    [[nodiscard]] GlMatrix gl_matrix(std::size_t row) const { return to_gl_matrix(matrix[row]); }
    [[nodiscard]] std::size_t memory_bytes() const {
        return matrix.capacity() * sizeof(Mat34) + radius.capacity() * sizeof(double);
    }
};

struct BasisMatrices {
    Mat3 world_basis, parent_basis, child_local;
};

struct PlacementRatio {
    double ratio = 0.0;
    std::int64_t parent_id = -1;
    friend bool operator==(const PlacementRatio&, const PlacementRatio&) = default;
};

// The node list with its lazily computed world transforms and per-node draw matrices: the one
// place where node transforms are composed. The list is shared with its other holders and never
// copied. After changing placement inputs (or the list itself) call `invalidate`; after changing
// only what is drawn, `touch`; after appending, `register_nodes`.
class Scene {
  public:
    explicit Scene(std::shared_ptr<NodeList> nodes, double base_scale = DEFAULT_BASE_SCALE,
                   double scale_floor = NO_SCALE_FLOOR);
    [[nodiscard]] static Scene load(const std::filesystem::path& path,
                                    double base_scale = DEFAULT_BASE_SCALE,
                                    double scale_floor = NO_SCALE_FLOOR);

    [[nodiscard]] NodeList& nodes() { return *nodes_; }
    [[nodiscard]] const NodeList& nodes() const { return *nodes_; }
    [[nodiscard]] const std::shared_ptr<NodeList>& shared_nodes() const { return nodes_; }

    [[nodiscard]] double base_scale() const { return base_scale_; }
    [[nodiscard]] double scale_floor() const { return scale_floor_; }
    // Both store the value and invalidate.
    void set_base_scale(double base_scale);
    void set_scale_floor(double scale_floor);

    // Renderers that retain drawing state rebuild it when this changes.
    [[nodiscard]] std::uint64_t revision() const { return revision_; }

    // Also refreshes the id lookup from the list, so removing nodes needs nothing more.
    void invalidate();
    void touch();
    void register_nodes(const NodeList& nodes);

    // The world transforms, recomputed first when stale.
    [[nodiscard]] const SceneTransforms& transforms();

    // Rows of the ids that some node has, in increasing order.
    [[nodiscard]] std::vector<std::size_t> rows_for_ids(
        const std::unordered_set<std::int64_t>& ids);

    // The animation fast path: refreshes these rows (closed under descendants, list and parents
    // unchanged) and their draw data without a revision step, and returns true. When the
    // transforms are stale, absent or no longer match the list, recomputes everything instead
    // and returns false. All draw data is current afterwards either way.
    bool refresh_rows(std::span<const std::size_t> rows);

    // After translate, rotate or scale fields of these rows changed in place (the list and its
    // parents as they were): refreshes them and everything below them, and steps the revision
    // for retained drawing state. Stale transforms are left to be recomputed whole.
    void refresh_poses(std::span<const std::size_t> rows);

    [[nodiscard]] std::optional<Vec3> world_pos(std::int64_t id);
    // Column lengths of the world basis: an approximate cumulative raw scale, not for drawing.
    [[nodiscard]] std::optional<Vec3> world_scale(std::int64_t id);
    [[nodiscard]] std::optional<BasisMatrices> basis_matrices(std::int64_t id);

    // The node's baked row when it is in the list; computed on the spot otherwise.
    [[nodiscard]] DrawData node_draw_data(const Node& node);
    // Every row's draw data, in list order, baked on first request.
    [[nodiscard]] const DrawArrays& draw_data();

    [[nodiscard]] NodePtr node_by_id(std::int64_t id);  // the last node with the id, or null
    [[nodiscard]] NodePtr world_node();

    // How far the farthest drawn child of these parents sits from its parent, in multiples of
    // the parent's drawn radius; (0, -1) when none qualifies.
    [[nodiscard]] PlacementRatio worst_child_placement_ratio(
        const std::unordered_set<std::int64_t>& parent_ids);

    // The row of this very record (not merely of its id), or nothing when it is not in the list.
    [[nodiscard]] std::optional<std::size_t> row_of(const Node& node);

  private:
    void ensure_transforms();
    void ensure_draw_data();
    void ensure_id_lookup();
    void mark_stale();

    std::shared_ptr<NodeList> nodes_;
    double base_scale_;
    double scale_floor_;
    std::uint64_t revision_ = 0;
    bool stale_ = true;
    std::optional<SceneTransforms> transforms_;
    DrawArrays draw_data_;  // empty until baked
    std::optional<ChildIndex>
        child_index_;  // of the transforms' hierarchy, built when first needed
    std::unordered_map<std::int64_t, NodePtr> node_of_id_;
    bool id_lookup_stale_ = true;
    // Only built once a record is found whose id leads to another row (duplicate ids).
    std::unordered_map<const Node*, std::size_t> row_of_record_;
    std::optional<std::uint64_t> world_node_revision_;
    NodePtr world_node_;
};

// Every row's draw data from computed transforms, into `out` (whose storage is reused).
void bake_draw_data(const NodeList& nodes, const SceneTransforms& transforms, double base_scale,
                    double scale_floor, DrawArrays& out);
// The same for these rows of already baked data only; rows outside `out` are ignored.
void bake_draw_rows(const NodeList& nodes, const SceneTransforms& transforms, double base_scale,
                    double scale_floor, std::span<const std::size_t> rows, DrawArrays& out);

// The draw matrix of one node: its drawn size (raw scale x base scale, raised to the scale floor;
// rods thin and long; World Grids at their globe radius or map extents) composed onto its bases.
[[nodiscard]] Mat4 node_world_matrix(const Node& node, Scene& scene);

}  // namespace solvane
