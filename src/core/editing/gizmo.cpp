/*
 * Works out where a gizmo's three handles lie, which one the cursor is on and how far a drag moves
 * a field. Axes come from differentiating the node's placement or rotation numerically, then
 * become world polylines, then pixels. Picking and drag measurement work on those pixels, so they
 * follow what is drawn. Points behind the eye travel through as not-a-number and are filtered by
 * each later step.
 */
#include "core/editing/gizmo.h"

#include <Eigen/Geometry>
#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace solvane {

namespace {

constexpr double GRADIENT_STEP = 0.001;       // translate units
constexpr double ROTATION_STEP_DEG = 0.0001;  // degrees

// Marks a pixel that has no position on the screen; finite() is the matching test.
const double NOT_A_NUMBER = std::numeric_limits<double>::quiet_NaN();

bool finite(const ScreenPoint& p) {
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

double distance_to_segment(const ScreenPoint& a, const ScreenPoint& b, const ScreenPoint& p) {
    const Eigen::Vector2d ab = b - a;
    const double length_sq = ab.squaredNorm();
    if (length_sq <= GIZMO_EPSILON) return (p - a).norm();
    // Clamping keeps the nearest point on the segment. From (0, 0) to (10, 0) with the cursor at
    // (13, 4), t is cut from 1.3 to 1 and the distance is 5.
    const double t = std::clamp((p - a).dot(ab) / length_sq, 0.0, 1.0);
    return (p - (a + t * ab)).norm();
}

std::array<double, 3> rotate_fields(const Node& node) {
    return {node.rotate_x, node.rotate_y, node.rotate_z};
}

Mat3 rotation_of(const std::array<double, 3>& fields, std::int64_t mode) {
    return local_rotation_matrix(fields[0], fields[1], fields[2], mode);
}

}  // namespace

Mat3 unit_columns(const Mat3& basis) {
    Mat3 unit = basis;
    for (int i = 0; i < 3; ++i) {
        const double length = basis.col(i).norm();
        // Avoids dividing by almost zero. Columns are treated separately, so the result need not
        // be orthogonal.
        if (length < GIZMO_EPSILON)
            unit.col(i) = Vec3::Unit(i);
        else
            unit.col(i) /= length;
    }
    return unit;
}

// Takes a central difference: the placement is evaluated 0.001 either side of the current value
// and the change divided by 0.002. Columns keep their length, which tells how far the node moves
// per unit of the field. Without a parent basis the result stays in the parent's own frame.
Mat3 translate_gradient(const Node* parent, const Node& child, double base_scale,
                        const std::optional<Mat3>& parent_world_basis) {
    const Vec3 t{child.translate_x, child.translate_y, child.translate_z};
    Mat3 gradient;
    for (int i = 0; i < 3; ++i) {
        const Vec3 plus = t + GRADIENT_STEP * Vec3::Unit(i);
        const Vec3 minus = t - GRADIENT_STEP * Vec3::Unit(i);
        gradient.col(i) =
            (placement_offset(parent, plus.x(), plus.y(), plus.z(), base_scale, child.subspace) -
             placement_offset(parent, minus.x(), minus.y(), minus.z(), base_scale,
                              child.subspace)) /
            (2 * GRADIENT_STEP);
    }
    return parent_world_basis ? Mat3(*parent_world_basis * gradient) : gradient;
}

Mat3 rotation_axes(const Node& node, const Mat3& parent_basis, const Mat3& child_local) {
    const std::array<double, 3> fields = rotate_fields(node);
    const Mat3 r0 = rotation_of(fields, node.rotation_mode);
    // The placement scaffold with the node's own rotation divided out.
    const Mat3 frame = parent_basis * child_local * r0.transpose();
    Mat3 axes;
    for (int i = 0; i < 3; ++i) {
        std::array<double, 3> plus = fields, minus = fields;
        plus[i] += ROTATION_STEP_DEG;
        minus[i] -= ROTATION_STEP_DEG;
        // The derivative of a rotation times the rotation's transpose is skew-symmetric, and its
        // off-diagonal entries hold the spin axis.
        const Mat3 s =
            (rotation_of(plus, node.rotation_mode) - rotation_of(minus, node.rotation_mode)) /
            (2 * ROTATION_STEP_DEG) * r0.transpose();
        // These differences give twice the axis, scaled by the degree unit; unit_columns removes
        // the factor and keeps the direction.
        axes.col(i) = Vec3{s(2, 1) - s(1, 2), s(0, 2) - s(2, 0), s(1, 0) - s(0, 1)};
    }
    return unit_columns(frame * axes);
}

std::array<Vec3, 2> perpendicular_basis(const Vec3& axis) {
    const Vec3 a = axis.norm() < GIZMO_EPSILON ? Vec3::UnitZ() : axis.normalized();
    // Crossing with the world axis least aligned with a keeps the product well away from zero. For
    // a = (0, 0, 1) the tie goes to x, giving u = (0, 1, 0) and a second vector of (-1, 0, 0).
    int smallest = 0;
    for (int i = 1; i < 3; ++i)
        if (std::abs(a[i]) < std::abs(a[smallest])) smallest = i;
    const Vec3 u = a.cross(Vec3::Unit(smallest)).normalized();
    return {u, a.cross(u)};
}

std::array<Polyline, 3> handle_points(GizmoMode mode, const Vec3& origin, const Mat3& axes,
                                      double length) {
    const Mat3 unit = unit_columns(axes);
    std::array<Polyline, 3> handles;
    for (int i = 0; i < 3; ++i) {
        const Vec3 axis = unit.col(i);
        if (mode == GizmoMode::Rotate) {
            const auto [u, v] = perpendicular_basis(axis);
            // The inclusive end repeats the first point, which closes the ring.
            for (int k = 0; k <= RING_SEGMENTS; ++k) {
                const double theta = 2 * std::numbers::pi * k / RING_SEGMENTS;
                handles[i].push_back(origin + length * std::cos(theta) * u +
                                     length * std::sin(theta) * v);
            }
        } else {
            handles[i] = {origin + SHAFT_START * length * axis, origin + length * axis};
        }
    }
    return handles;
}

// Each point adds one entry to both lists, so indices still match the input polyline.
ProjectedPoints project(const Mat4& mvp, const Polyline& points, double width, double height) {
    ProjectedPoints projected;
    for (const Vec3& point : points) {
        const Eigen::Vector4d clip = mvp * Eigen::Vector4d(point.x(), point.y(), point.z(), 1.0);
        // Must precede the division by w, which would mirror points behind the eye onto the
        // screen.
        const bool in_front = clip.w() > GIZMO_EPSILON;
        projected.in_front.push_back(in_front ? 1 : 0);
        if (!in_front) {
            projected.pixels.emplace_back(NOT_A_NUMBER, NOT_A_NUMBER);
            continue;
        }
        projected.pixels.emplace_back((clip.x() / clip.w() + 1) / 2 * width,
                                      (1 - (clip.y() / clip.w() + 1) / 2) * height);
    }
    return projected;
}

double polyline_distance(const ScreenPolyline& screen, const ScreenPoint& cursor) {
    double best = std::numeric_limits<double>::infinity();
    // Starting at 1 leaves empty and single-point lines at infinity, which pick cannot choose.
    for (std::size_t i = 1; i < screen.size(); ++i)
        if (finite(screen[i - 1]) && finite(screen[i]))
            best = std::min(best, distance_to_segment(screen[i - 1], screen[i], cursor));
    return best;
}

std::optional<int> pick(const std::array<ScreenPolyline, 3>& handles, const ScreenPoint& cursor,
                        double threshold) {
    std::optional<int> nearest;
    // Starting from the threshold with a strict comparison does both jobs: distances 12, 6 and 6
    // against 11 choose index 1.
    double best = threshold;
    for (int i = 0; i < 3; ++i) {
        const double d = polyline_distance(handles[i], cursor);
        if (d < best) {
            best = d;
            nearest = i;
        }
    }
    return nearest;
}

std::optional<Eigen::Vector2d> axis_screen_vector(const ScreenPolyline& handle) {
    if (handle.size() < 2 || !finite(handle.front()) || !finite(handle.back())) return {};
    const Eigen::Vector2d v = handle.back() - handle.front();
    // The drag functions divide by this length, so a shaft seen end on gives them 0 instead of a
    // huge value.
    if (v.norm() < 1.0) return {};
    return v;
}

double axis_drag_pixels(const ScreenPolyline& handle, double dx, double dy) {
    const auto v = axis_screen_vector(handle);
    // Projects the motion onto the shaft: for a shaft of (30, 40), a move of (10, 0) counts as 300
    // / 50 = 6 pixels.
    return v ? (dx * v->x() + dy * v->y()) / v->norm() : 0.0;
}

double axis_world_per_pixel(const ScreenPolyline& handle, double world_length) {
    const auto v = axis_screen_vector(handle);
    // The drawn shaft omits its first 0.18, so it spans 0.82 of the world length. With length 2
    // and 82 pixels on screen, one pixel is 0.02 units.
    return v ? world_length * (1 - SHAFT_START) / v->norm() : 0.0;
}

double sweep_degrees(const ScreenPoint& center, const ScreenPoint& previous,
                     const ScreenPoint& current, bool toward_viewer) {
    const Eigen::Vector2d p0 = previous - center, p1 = current - center;
    // Within a pixel of the centre the bearing jumps about, so such a move counts as no turn.
    if (p0.norm() < 1.0 || p1.norm() < 1.0) return 0.0;
    // Bearings with y turned up, as on the screen y grows downwards.
    const double b0 = std::atan2(-p0.y(), p0.x()), b1 = std::atan2(-p1.y(), p1.x());
    const double turn = 2 * std::numbers::pi;
    // Brings the difference into -180 to 180 degrees so that crossing the left side is a small
    // turn. From 170 to -170 the raw difference is -340, which ends as 20.
    double delta = std::fmod(b1 - b0 + std::numbers::pi, turn);
    if (delta < 0) delta += turn;
    delta -= std::numbers::pi;
    const double degrees = delta * 180.0 / std::numbers::pi;
    return toward_viewer ? degrees : -degrees;
}

double handle_world_length(const Vec3& eye, const Vec3& origin, double pixels, double fov_deg,
                           double viewport_height) {
    if (viewport_height <= 0) return 1.0;
    const double d = (origin - eye).norm();
    // Dividing by 360 turns the full angle in degrees into half of it in radians. At distance 10
    // with 90 degrees and a height of 1000, a pixel is 0.02 units, so 95 pixels need 1.9.
    const double world_per_pixel = 2 * std::max(d, GIZMO_EPSILON) *
                                   std::tan(fov_deg * std::numbers::pi / 360.0) / viewport_height;
    return std::max(pixels * world_per_pixel, GIZMO_EPSILON);
}

}  // namespace solvane
