#include "core/spatial/topology_overlay.h"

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
constexpr double DEGENERATE_CROSS = 1e-10;

double surface_key(double value) {
    return std::abs(value) < KEY_EXACT_LIMIT ? std::round(value * KEY_SCALE) / KEY_SCALE : value;
}

Eigen::Vector3d vec(const Point3& p) {
    return {p[0], p[1], p[2]};
}

// A child at its lattice cell.
struct Cell {
    std::size_t row = 0, column = 0;
    std::size_t point = 0;
    friend bool operator<(const Cell& a, const Cell& b) {
        return a.row != b.row ? a.row < b.row : a.column < b.column;
    }
};

}  // namespace

ChildRows child_rows_by_parent(const NodeList& nodes) {
    ChildRows children;
    for (std::size_t row = 0; row < nodes.size(); ++row) {
        const Node& n = *nodes[row];
        if (n.type == NODE_TYPE_LINK || n.parent_id == 0 || n.parent_id == n.id) continue;
        children[n.parent_id].push_back(row);
    }
    return children;
}

std::vector<OverlayPoint> overlay_points(const NodeList& nodes, const SceneTransforms& transforms,
                                         std::span<const std::size_t> rows, bool show_hidden) {
    std::vector<OverlayPoint> points;
    points.reserve(rows.size());
    for (std::size_t row : rows) {
        if (row >= nodes.size()) continue;
        const Node& n = *nodes[row];
        if (n.hide != 0 && !show_hidden) continue;
        Point3 position{n.translate_x, n.translate_y, n.translate_z};
        if (row < transforms.world_pos.size()) {
            const Vec3& p = transforms.world_pos[row];
            position = {p.x(), p.y(), p.z()};
        }
        points.push_back({&n, position});
    }
    return points;
}

double plot_line_width(double ratio) {
    return std::max(ratio * LINK_LINE_PIXELS_PER_RATIO, 1.0);
}

std::vector<SurfaceQuad> surface_quads(std::span<const OverlayPoint> points) {
    constexpr std::size_t MIN_CHILDREN = 4;
    if (points.size() < MIN_CHILDREN) return {};
    struct Keyed {
        double x = 0.0, y = 0.0;
        std::size_t point = 0;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        const double x = surface_key(points[i].node->translate_x);
        const double y = surface_key(points[i].node->translate_y);
        if (std::isfinite(x) && std::isfinite(y)) keyed.push_back({x, y, i});
    }
    // Row by row, each row by x; equal keys stay in scene order, and the last of them counts.
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        return a.y != b.y ? a.y < b.y : a.x < b.x;
    });
    std::vector<Keyed> unique;
    unique.reserve(keyed.size());
    for (std::size_t i = 0; i < keyed.size(); ++i)
        if (i + 1 == keyed.size() || keyed[i + 1].x != keyed[i].x || keyed[i + 1].y != keyed[i].y)
            unique.push_back(keyed[i]);

    std::vector<double> xs;
    xs.reserve(unique.size());
    for (const Keyed& k : unique) xs.push_back(k.x);
    std::sort(xs.begin(), xs.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    std::size_t row_count = 0;
    std::vector<Cell> cells;
    cells.reserve(unique.size());
    for (std::size_t i = 0; i < unique.size(); ++i) {
        if (i > 0 && unique[i].y != unique[i - 1].y) ++row_count;
        const auto column = static_cast<std::size_t>(
            std::lower_bound(xs.begin(), xs.end(), unique[i].x) - xs.begin());
        cells.push_back({row_count, column, unique[i].point});
    }
    if (!unique.empty()) ++row_count;
    if (xs.size() < 2 || row_count < 2) return {};

    // `cells` is in (row, column) order: each corner is a binary search away.
    auto find = [&](std::size_t row, std::size_t column) -> const Cell* {
        const Cell wanted{row, column, 0};
        const auto it = std::lower_bound(cells.begin(), cells.end(), wanted);
        return it != cells.end() && it->row == row && it->column == column ? &*it : nullptr;
    };
    std::vector<SurfaceQuad> quads;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const Cell& c00 = cells[i];
        if (c00.column + 1 >= xs.size() || c00.row + 1 >= row_count) continue;
        const Cell* c10 = i + 1 < cells.size() && cells[i + 1].row == c00.row &&
                                  cells[i + 1].column == c00.column + 1
                              ? &cells[i + 1]
                              : nullptr;
        if (c10 == nullptr) continue;
        const Cell* c11 = find(c00.row + 1, c00.column + 1);
        if (c11 == nullptr) continue;
        const Cell* c01 = find(c00.row + 1, c00.column);
        if (c01 == nullptr) continue;
        const Eigen::Vector3d p00 = vec(points[c00.point].position);
        const Eigen::Vector3d cross =
            (vec(points[c10->point].position) - p00).cross(vec(points[c01->point].position) - p00);
        const double length = cross.norm();
        Point3 normal{0.0, 0.0, 1.0};
        if (length > DEGENERATE_CROSS)
            normal = {cross.x() / length, cross.y() / length, cross.z() / length};
        quads.push_back({normal, {c00.point, c10->point, c11->point, c01->point}});
    }
    return quads;
}

}  // namespace solvane
