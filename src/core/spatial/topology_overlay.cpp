/*
 * Selects the children that Plot and Surface parents connect and builds the quad mesh of a
 * surface. The sorted ids from overlay_parent_ids are what child_rows_by_parent searches, and
 * lists of child rows become points through overlay_points. SurfaceMesher reads those points in
 * stages that each need the one before: snap and sort the keys, drop duplicates, number rows and
 * columns, then join neighbouring cells. Its quads refer to points by index, so they mean
 * something only beside the same span of points.
 */
#include "core/spatial/topology_overlay.h"
#include "core/spatial/visibility.h"

#include <Eigen/Geometry>
#include <algorithm>
#include <cmath>

#include "core/spatial/link_geometry.h"
#include "core/spatial/world_transforms.h"

namespace solvane {

namespace {

constexpr double KEY_SCALE = 1e6;  // six decimals
// From here on a value times KEY_SCALE is already a whole number: rounding changes nothing, and
// the product could overflow.
constexpr double KEY_EXACT_LIMIT = 4.0e9;
// The cross product's length is the area spanned by a cell's two edges; near zero, dividing by it
// would give noise or NaN.
constexpr double DEGENERATE_CROSS = 1e-10;

// Snaps nearly equal translates to one key, so later exact comparisons work: 1.0000004 becomes
// 1000000.4, rounds to 1000000 and returns 1.0. NaN and infinity fail the limit test and come back
// unchanged for the caller to filter.
double surface_key(double value) {
    return std::abs(value) < KEY_EXACT_LIMIT ? std::round(value * KEY_SCALE) / KEY_SCALE : value;
}

Eigen::Vector3d vec(const Point3& p) {
    return {p[0], p[1], p[2]};
}

}  // namespace

// `parent_ids` must be in increasing order, because each node's parent is looked up by binary
// search.
ChildRows child_rows_by_parent(const NodeList& nodes, std::span<const std::int64_t> parent_ids) {
    ChildRows children;
    if (parent_ids.empty()) return children;
    for (std::size_t row = 0; row < nodes.size(); ++row) {
        const Node& n = *nodes[row];
        if (n.type == NODE_TYPE_LINK || n.parent_id == 0 || n.parent_id == n.id) continue;
        if (std::binary_search(parent_ids.begin(), parent_ids.end(), n.parent_id))
            children[n.parent_id].push_back(row);
    }
    return children;
}

void overlay_parent_ids(const NodeList& nodes, std::span<const std::size_t> plots,
                        std::span<const std::size_t> surfaces, std::vector<std::int64_t>& out) {
    out.clear();
    for (const std::span<const std::size_t> rows : {plots, surfaces})
        for (std::size_t row : rows) out.push_back(nodes[row]->id);
    // Sorting comes first because std::unique removes only adjacent repeats.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
}

std::vector<OverlayPoint> overlay_points(const NodeList& nodes, const SceneTransforms& transforms,
                                         std::span<const std::size_t> rows, bool show_hidden) {
    std::vector<OverlayPoint> points;
    overlay_points(nodes, transforms, rows, show_hidden, points);
    return points;
}

void overlay_points(const NodeList& nodes, const SceneTransforms& transforms,
                    std::span<const std::size_t> rows, bool show_hidden,
                    std::vector<OverlayPoint>& points) {
    points.clear();
    points.reserve(rows.size());
    for (std::size_t row : rows) {
        if (row >= nodes.size()) continue;
        const Node& n = *nodes[row];
        if (!is_shown(n, show_hidden)) continue;
        Point3 position{n.translate_x, n.translate_y, n.translate_z};
        if (row < transforms.world_pos.size()) {
            const Vec3& p = transforms.world_pos[row];
            position = {p.x(), p.y(), p.z()};
        }
        // The key is the raw translate, not the world position, so moving or rotating the parent
        // leaves the lattice as it is. The point keeps a pointer to the node and must not outlive
        // it.
        points.push_back({&n, position, {n.translate_x, n.translate_y}});
    }
}

double plot_line_width(double ratio) {
    return link_line_width(ratio);
}

std::vector<SurfaceQuad> surface_quads(std::span<const OverlayPoint> points) {
    SurfaceMesher mesher;
    return mesher.quads(points);
}

const std::vector<SurfaceQuad>& SurfaceMesher::quads(std::span<const OverlayPoint> points) {
    constexpr std::size_t MIN_CHILDREN = 4;
    // Cleared before the early returns, so too few points give an empty result and not the
    // previous call's quads.
    quads_.clear();
    if (points.size() < MIN_CHILDREN) return quads_;
    keyed_.clear();
    for (std::size_t i = 0; i < points.size(); ++i) {
        const double x = surface_key(points[i].key[0]);
        const double y = surface_key(points[i].key[1]);
        // NaN has to go before the sort, whose comparison needs a consistent order.
        if (std::isfinite(x) && std::isfinite(y)) keyed_.push_back({x, y, i});
    }
    // Row by row, each row by x; equal keys in scene order, so that the last of them counts.
    std::sort(keyed_.begin(), keyed_.end(), [](const Keyed& a, const Keyed& b) {
        if (a.y != b.y) return a.y < b.y;
        if (a.x != b.x) return a.x < b.x;
        return a.point < b.point;
    });
    // Compacts in place, keeping the last entry of each run of equal keys; `kept` never passes
    // `i`, so no unread entry is overwritten.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < keyed_.size(); ++i)
        if (i + 1 == keyed_.size() || keyed_[i + 1].x != keyed_[i].x ||
            keyed_[i + 1].y != keyed_[i].y)
            keyed_[kept++] = keyed_[i];
    keyed_.resize(kept);

    // Columns are shared by all rows: an x of 0.5 present in one row separates 0 and 1 in every
    // other, and no quad bridges that gap.
    xs_.clear();
    for (const Keyed& k : keyed_) xs_.push_back(k.x);
    std::sort(xs_.begin(), xs_.end());
    xs_.erase(std::unique(xs_.begin(), xs_.end()), xs_.end());
    cells_.clear();
    row_starts_.clear();  // where each row begins in `cells_`, and the end
    for (std::size_t i = 0; i < keyed_.size(); ++i) {
        if (i == 0 || keyed_[i].y != keyed_[i - 1].y) row_starts_.push_back(i);
        const auto column = static_cast<std::size_t>(
            std::lower_bound(xs_.begin(), xs_.end(), keyed_[i].x) - xs_.begin());
        cells_.push_back({row_starts_.size() - 1, column, keyed_[i].point});
    }
    const std::size_t row_count = row_starts_.size();
    // The end marker lets `find` read row_starts_[row + 1] for the last row too; row_count is
    // taken before it is added.
    row_starts_.push_back(cells_.size());
    if (xs_.size() < 2 || row_count < 2) return quads_;

    // `cells_` is in (row, column) order: each corner is a search within its row away.
    auto find = [&](std::size_t row, std::size_t column) -> const Cell* {
        const auto first = cells_.begin() + static_cast<std::ptrdiff_t>(row_starts_[row]);
        const auto last = cells_.begin() + static_cast<std::ptrdiff_t>(row_starts_[row + 1]);
        const auto it = std::lower_bound(
            first, last, column, [](const Cell& c, std::size_t col) { return c.column < col; });
        return it != last && it->column == column ? &*it : nullptr;
    };
    for (std::size_t i = 0; i < cells_.size(); ++i) {
        const Cell& c00 = cells_[i];
        if (c00.column + 1 >= xs_.size() || c00.row + 1 >= row_count) continue;
        // The right-hand neighbour, if present, is simply the next cell in order, so it needs no
        // search.
        const Cell* c10 = i + 1 < cells_.size() && cells_[i + 1].row == c00.row &&
                                  cells_[i + 1].column == c00.column + 1
                              ? &cells_[i + 1]
                              : nullptr;
        if (c10 == nullptr) continue;
        const Cell* c11 = find(c00.row + 1, c00.column + 1);
        if (c11 == nullptr) continue;
        const Cell* c01 = find(c00.row + 1, c00.column);
        if (c01 == nullptr) continue;
        // The normal comes from the edges along x and y at the first corner, so a flat cell with
        // edges (1, 0, 0) and (0, 1, 0) gets (0, 0, 1). The opposite corner has no influence, even
        // when it lies off that plane.
        const Eigen::Vector3d p00 = vec(points[c00.point].position);
        const Eigen::Vector3d cross =
            (vec(points[c10->point].position) - p00).cross(vec(points[c01->point].position) - p00);
        const double length = cross.norm();
        Point3 normal{0.0, 0.0, 1.0};
        if (length > DEGENERATE_CROSS)
            normal = {cross.x() / length, cross.y() / length, cross.z() / length};
        quads_.push_back({normal, {c00.point, c10->point, c11->point, c01->point}});
    }
    return quads_;
}

}  // namespace solvane
