/*
 * Turns a node list into world transforms and those into draw matrices with bounding radii,
 * computed on first demand and kept until something changes. Queries go through ensure_transforms
 * and ensure_draw_data, which rebuild what the stale flag or a changed list length shows to be out
 * of date; most edits only set flags and step the revision. In-place moves take refresh_rows or
 * refresh_poses, which recompute just the affected rows while the transforms are current. Rows are
 * positions in the list, so transforms, draw arrays, child index and record lookup must all stem
 * from the same state of it.
 */
#include "core/spatial/scene.h"

#include <algorithm>
#include <cmath>

#include "core/base/parallel.h"
#include "core/files/csv_reader.h"

namespace solvane {

namespace {

Vec3 drawn_size(const Node& node, double base_scale, double scale_floor) {
    const Vec3 raw(node.scale_x, node.scale_y, node.scale_z);
    // A grid's shape spans +-1 local units, so at these sizes its surface covers exactly the
    // window its children are placed in; base scale and floor would break that.
    if (node.type == NODE_TYPE_GRID) {
        if (grid_is_globe(node)) return raw * GRID_GLOBE_RADIUS;
        const auto [half_lon, half_lat] = grid_half_extents(node);
        return {raw.x() * half_lon, raw.y() * half_lat, raw.z()};
    }
    Vec3 size = raw * base_scale;
    // The floor acts after the base scale: 0.05 × 3 = 0.15 becomes 0.2 under a floor of 0.2. With
    // no floor the maximum is skipped, since a maximum with 0 would flatten negative scales.
    if (scale_floor != NO_SCALE_FLOOR) size = size.cwiseMax(scale_floor);
    if (node.topo == TOPO_ROD)
        size = size.cwiseProduct(Vec3(ROD_RADIUS_FACTOR, ROD_RADIUS_FACTOR, ROD_HEIGHT_FACTOR));
    return size;
}

// The one formula for draw matrices: all rows, a subset and a single node all come here.
Mat34 compose_draw_matrix(const Node& node, const Mat3& parent_basis, const Mat3& child_local,
                          const Vec3& world_pos, double base_scale, double scale_floor) {
    // The size is the rightmost factor, so it stretches the shape along the node's own axes before
    // child_local and the parent basis act on it.
    const Mat3 m3 =
        parent_basis * child_local * drawn_size(node, base_scale, scale_floor).asDiagonal();
    Vec3 translation = world_pos;
    // The rod shape spans local z -1..1; lifting it by one local unit puts its bottom on the
    // node's position, where the rod's children start.
    if (node.topo == TOPO_ROD && node.type != NODE_TYPE_GRID) translation += m3.col(2);
    Mat34 matrix;
    matrix.leftCols<3>() = m3;
    matrix.col(3) = translation;
    return matrix;
}

// The longest column; one square root, since it preserves order.
double bounding_radius(const Mat34& matrix) {
    return std::sqrt(matrix.leftCols<3>().colwise().squaredNorm().maxCoeff());
}

DrawData to_draw_data(const Mat34& matrix) {
    return {.matrix = to_mat4(matrix),
            .gl_matrix = to_gl_matrix(matrix),
            .radius = bounding_radius(matrix)};
}

// Below this many rows a second baking thread costs more than it saves.
constexpr std::size_t MIN_BAKE_ROWS_PER_THREAD = 16384;
// How far ahead records are asked for.
constexpr std::size_t PREFETCH_ROWS = 8;

}  // namespace

// A null list becomes an empty one, so the other methods can dereference nodes_ unchecked.
Scene::Scene(std::shared_ptr<NodeList> nodes, double base_scale, double scale_floor)
    : nodes_(nodes ? std::move(nodes) : std::make_shared<NodeList>()),
      base_scale_(base_scale),
      scale_floor_(scale_floor) {}

Scene Scene::load(const std::filesystem::path& path, double base_scale, double scale_floor) {
    return Scene(std::make_shared<NodeList>(load_node_csv(path)), base_scale, scale_floor);
}

void Scene::set_base_scale(double base_scale) {
    base_scale_ = base_scale;
    invalidate();
}

// The transforms are computed without the floor, but recomputing them is what empties the draw
// arrays and so gets them baked anew.
void Scene::set_scale_floor(double scale_floor) {
    scale_floor_ = scale_floor;
    invalidate();
}

void Scene::mark_stale() {
    stale_ = true;
    ++revision_;
}

void Scene::invalidate() {
    mark_stale();
    id_lookup_stale_ = true;
}

void Scene::touch() {
    ++revision_;
}

// Adds to the id lookup only, so the nodes must already be in the list. A stale lookup is left
// alone because ensure_id_lookup will rebuild it from the whole list.
void Scene::register_nodes(const NodeList& nodes) {
    if (!id_lookup_stale_)
        for (const NodePtr& node : nodes) node_of_id_[node->id] = node;
    mark_stale();
}

void Scene::ensure_transforms() {
    // A list that grew or shrank without being registered cannot use the old rows.
    if (!stale_ && transforms_ && transforms_->size() == nodes_->size()) return;
    if (!transforms_) transforms_.emplace();
    recompute_world_transforms(*nodes_, base_scale_, *transforms_);
    // Everything dropped here is tied to the old rows. Emptying the draw arrays also makes their
    // size differ from the list's, which is what tells ensure_draw_data to bake.
    draw_data_.matrix.clear();
    draw_data_.radius.clear();
    row_of_record_.clear();
    child_index_.reset();
    stale_ = false;
}

const SceneTransforms& Scene::transforms() {
    ensure_transforms();
    return *transforms_;
}

void Scene::ensure_draw_data() {
    ensure_transforms();
    if (draw_data_.size() != nodes_->size())
        bake_draw_data(*nodes_, *transforms_, base_scale_, scale_floor_, draw_data_);
}

const DrawArrays& Scene::draw_data() {
    ensure_draw_data();
    return draw_data_;
}

void Scene::ensure_id_lookup() {
    if (!id_lookup_stale_) return;
    node_of_id_.clear();
    node_of_id_.reserve(nodes_->size());
    // A later node replaces an earlier one with the same id: if rows 2 and 7 share an id, the node
    // of row 7 is found.
    for (const NodePtr& node : *nodes_) node_of_id_[node->id] = node;
    id_lookup_stale_ = false;
}

std::vector<std::size_t> Scene::rows_for_ids(const std::unordered_set<std::int64_t>& ids) {
    ensure_transforms();
    std::vector<std::size_t> rows;
    rows.reserve(ids.size());
    for (std::int64_t id : ids)
        if (auto row = transforms_->row(id)) rows.push_back(*row);
    // The set is iterated in no particular order, so the rows have to be sorted afterwards.
    std::sort(rows.begin(), rows.end());
    return rows;
}

bool Scene::refresh_rows(std::span<const std::size_t> rows) {
    if (stale_ || !transforms_ || transforms_->size() != nodes_->size()) {
        ensure_draw_data();
        return false;
    }
    update_world_transform_rows(*nodes_, base_scale_, *transforms_, rows);
    // Baking reads the transforms just updated, so it comes second. With nothing baked yet, the
    // ensure_draw_data below bakes the whole list instead.
    if (!draw_data_.empty())
        bake_draw_rows(*nodes_, *transforms_, base_scale_, scale_floor_, rows, draw_data_);
    ensure_draw_data();
    return true;
}

void Scene::refresh_poses(std::span<const std::size_t> rows) {
    // Without current transforms there is no valid hierarchy to follow, so the work is left to the
    // next query.
    if (stale_ || !transforms_ || transforms_->size() != nodes_->size()) {
        mark_stale();
        return;
    }
    // The index survives until the next full recompute, so a series of pose edits builds it once.
    if (!child_index_) child_index_ = child_index(transforms_->eff_parent);
    const std::vector<std::size_t> closure = descendant_closure(*child_index_, rows);
    refresh_rows(closure);
    touch();
}

std::optional<Vec3> Scene::world_pos(std::int64_t id) {
    ensure_transforms();
    const auto row = transforms_->row(id);
    if (!row) return std::nullopt;
    return transforms_->world_pos[*row];
}

std::optional<Vec3> Scene::world_scale(std::int64_t id) {
    ensure_transforms();
    const auto row = transforms_->row(id);
    if (!row) return std::nullopt;
    return transforms_->world_basis[*row].colwise().norm().transpose();
}

std::optional<BasisMatrices> Scene::basis_matrices(std::int64_t id) {
    ensure_transforms();
    const auto row = transforms_->row(id);
    if (!row) return std::nullopt;
    return BasisMatrices{transforms_->world_basis[*row], transforms_->parent_basis(*row),
                         transforms_->child_local[*row]};
}

std::optional<std::size_t> Scene::row_of(const Node& node) {
    ensure_transforms();
    const auto row = transforms_->row(node.id);
    // Comparing addresses rejects both another record with the same id and a copy of a listed
    // node.
    if (row && (*nodes_)[*row].get() == &node) return row;
    // A later node sharing an id with an earlier one: find it by identity, not by id, or it
    // would be drawn in the earlier one's place.
    if (row_of_record_.empty()) {
        row_of_record_.reserve(nodes_->size());
        for (std::size_t r = 0; r < nodes_->size(); ++r) row_of_record_[(*nodes_)[r].get()] = r;
    }
    const auto found = row_of_record_.find(&node);
    if (found == row_of_record_.end()) return std::nullopt;
    return found->second;
}

DrawData Scene::node_draw_data(const Node& node) {
    if (const auto row = row_of(node)) {
        ensure_draw_data();
        return draw_data_[*row];
    }
    // A node outside the list has no baked row; its matrix is composed on the spot and loses its
    // constant bottom row for to_draw_data.
    return to_draw_data(Mat34(node_world_matrix(node, *this).topRows<3>()));
}

NodePtr Scene::node_by_id(std::int64_t id) {
    ensure_id_lookup();
    const auto found = node_of_id_.find(id);
    return found == node_of_id_.end() ? nullptr : found->second;
}

NodePtr Scene::world_node() {
    // The remembered revision starts out empty, so the first call searches even at revision 0. A
    // null result is kept too, until the revision moves.
    if (world_node_revision_ != revision_) {
        world_node_ = find_world_node(*nodes_);
        world_node_revision_ = revision_;
    }
    return world_node_;
}

PlacementRatio Scene::worst_child_placement_ratio(
    const std::unordered_set<std::int64_t>& parent_ids) {
    PlacementRatio worst;
    bool found = false;
    if (parent_ids.empty()) return worst;
    ensure_draw_data();
    const SceneTransforms& t = *transforms_;
    std::unordered_map<std::size_t, double> radius_of_parent_row;
    for (std::size_t row = 0; row < nodes_->size(); ++row) {
        const Node& child = *(*nodes_)[row];
        if (is_non_visual_type(child.type) || !parent_ids.contains(child.parent_id)) continue;
        // Measured from the parent the child is actually placed under; a child cut loose from a
        // parent cycle has none.
        const std::int64_t parent_row = t.eff_parent[row];
        if (parent_row < 0) continue;
        auto [radius, fresh] = radius_of_parent_row.try_emplace(parent_row, 0.0);
        // Each parent's radius is settled once, at its first child. A drawn radius of exactly 0 is
        // replaced by the base scale.
        if (fresh) {
            const double drawn = draw_data_.radius[parent_row];
            radius->second = drawn == 0.0 ? base_scale_ : drawn;
        }
        if (!(radius->second > 0.0)) continue;
        const double ratio = (t.world_pos[row] - t.world_pos[parent_row]).norm() / radius->second;
        // A child 12 units from a parent of radius 3 has ratio 4. A not-a-number ratio must not
        // come first, since no later ratio would compare greater than it.
        if (std::isnan(ratio)) continue;
        // Among equal ratios the first child in list order wins.
        if (!found || ratio > worst.ratio) worst = {ratio, child.parent_id};
        // The flag is needed because a first ratio of 0 does not exceed the default 0, yet its
        // parent must be reported.
        found = true;
    }
    return worst;
}

namespace {

// Writes nothing but its own row in the output, so that bake_draw_data can run it on several
// threads at once.
void bake_row(const NodeList& nodes, const SceneTransforms& transforms, double base_scale,
              double scale_floor, std::size_t row, DrawArrays& out) {
    const Mat34 matrix =
        compose_draw_matrix(*nodes[row], transforms.parent_basis(row), transforms.child_local[row],
                            transforms.world_pos[row], base_scale, scale_floor);
    out.matrix[row] = matrix;
    out.radius[row] = bounding_radius(matrix);
}

}  // namespace

void bake_draw_data(const NodeList& nodes, const SceneTransforms& transforms, double base_scale,
                    double scale_floor, DrawArrays& out) {
    const std::size_t n = std::min(nodes.size(), transforms.size());
    out.matrix.resize(n);
    out.radius.resize(n);
    parallel_chunks(n, MIN_BAKE_ROWS_PER_THREAD, [&](std::size_t begin, std::size_t end) {
        for (std::size_t row = begin; row < end; ++row) {
            // The look-ahead stays inside the chunk: for rows 0 to 16383 the last request is made
            // at row 16375.
            if (row + PREFETCH_ROWS < end) {
                prefetch(nodes[row + PREFETCH_ROWS].get(), NODE_PLACEMENT_BYTES);
                if (const std::int64_t p = transforms.eff_parent[row + PREFETCH_ROWS]; p >= 0)
                    prefetch(&transforms.world_basis[p], sizeof(Mat3));
            }
            bake_row(nodes, transforms, base_scale, scale_floor, row, out);
        }
    });
}

void bake_draw_rows(const NodeList& nodes, const SceneTransforms& transforms, double base_scale,
                    double scale_floor, std::span<const std::size_t> rows, DrawArrays& out) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // These rows may lie far apart, so the places to be written are requested too. The size
        // check comes first because a row past the end has no element to take the address of.
        if (i + PREFETCH_ROWS < rows.size() && rows[i + PREFETCH_ROWS] < out.size()) {
            const std::size_t ahead = rows[i + PREFETCH_ROWS];
            prefetch(&out.matrix[ahead], sizeof(Mat34));
            prefetch(&out.radius[ahead]);
        }
        if (rows[i] < out.size())
            bake_row(nodes, transforms, base_scale, scale_floor, rows[i], out);
    }
}

Mat4 node_world_matrix(const Node& node, Scene& scene) {
    if (const auto row = scene.row_of(node)) {
        // row_of has already brought the transforms up to date, so nothing is recomputed here, and
        // the draw arrays are not needed.
        const SceneTransforms& t = scene.transforms();
        return to_mat4(compose_draw_matrix(node, t.parent_basis(*row), t.child_local[*row],
                                           t.world_pos[*row], scene.base_scale(),
                                           scene.scale_floor()));
    }
    // No parent is looked up for a node outside the list: its own translation serves as the world
    // position, and its rotation does not enter.
    return to_mat4(compose_draw_matrix(node, Mat3::Identity(), Mat3::Identity(),
                                       Vec3(node.translate_x, node.translate_y, node.translate_z),
                                       scene.base_scale(), scene.scale_floor()));
}

}  // namespace solvane
