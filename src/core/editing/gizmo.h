#pragma once

// The transform gizmo's geometry and drag arithmetic: handles that point the way the fields
// really act (a translate along its parent's placement, which may be an angle on a sphere; a
// rotate field about the axis it spins the node), hit testing in pixels, and how far a cursor
// motion moves a field. Plain numbers, vectors and matrices: the view draws and applies them.

#include <Eigen/Core>
#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "core/records/node.h"
#include "core/spatial/topology.h"

namespace solvane {

// The armed tool of the Move, Rotate and Size buttons.
enum class GizmoMode { Move, Rotate, Size };

inline constexpr std::string_view MODE_MOVE = "move";
inline constexpr std::string_view MODE_ROTATE = "rotate";
inline constexpr std::string_view MODE_SIZE = "size";
inline constexpr std::array<std::string_view, 3> MODES{MODE_MOVE, MODE_ROTATE, MODE_SIZE};
inline constexpr std::array<char, 3> AXES{'x', 'y', 'z'};
inline constexpr std::array<std::array<double, 3>, 3> AXIS_COLORS{
    {{1.0, 0.25, 0.25}, {0.25, 1.0, 0.35}, {0.35, 0.55, 1.0}}};
inline constexpr double HANDLE_PX = 95.0;    // a shaft's length, a ring's radius, in pixels
inline constexpr double PICK_PX = 11.0;      // hit tolerance in pixels
inline constexpr double SHAFT_START = 0.18;  // shafts start this fraction away from the origin
inline constexpr double ARROW_HEAD = 0.26;   // cap size as a fraction of the length
inline constexpr int RING_SEGMENTS = 72;
inline constexpr double GIZMO_EPSILON = 1e-9;

using ScreenPoint = Eigen::Vector2d;  // widget pixels, origin top left, y down
using Polyline = std::vector<Vec3>;
using ScreenPolyline = std::vector<ScreenPoint>;  // not-a-number where a point is behind the eye

// Columns normalised; one shorter than GIZMO_EPSILON becomes the matching world axis.
[[nodiscard]] Mat3 unit_columns(const Mat3& basis);

// Column i is d(world position)/d(translate_i): the parent's placement differentiated
// numerically, then taken into the world by the parent's basis when given.
[[nodiscard]] Mat3 translate_gradient(const Node* parent, const Node& child, double base_scale,
                                      const std::optional<Mat3>& parent_world_basis);

// Unit world axes about which rotate_x, rotate_y and rotate_z spin the node, under its rotation
// convention.
[[nodiscard]] Mat3 rotation_axes(const Node& node, const Mat3& parent_basis,
                                 const Mat3& child_local);

// Two unit vectors spanning the plane perpendicular to the axis.
[[nodiscard]] std::array<Vec3, 2> perpendicular_basis(const Vec3& axis);

// Per axis (x, y, z) the world polyline of its handle: a ring of RING_SEGMENTS + 1 points for
// Rotate, a shaft of two points otherwise.
[[nodiscard]] std::array<Polyline, 3> handle_points(GizmoMode mode, const Vec3& origin,
                                                    const Mat3& axes, double length);

struct ProjectedPoints {
    ScreenPolyline pixels;
    std::vector<char> in_front;
};
[[nodiscard]] ProjectedPoints project(const Mat4& mvp, const Polyline& points, double width,
                                      double height);

// Shortest pixel distance from the cursor to the polyline; infinite without a usable segment.
[[nodiscard]] double polyline_distance(const ScreenPolyline& screen, const ScreenPoint& cursor);

// The index (0 x, 1 y, 2 z) of the nearest handle closer than the threshold; ties go to the
// earlier axis.
[[nodiscard]] std::optional<int> pick(const std::array<ScreenPolyline, 3>& handles,
                                      const ScreenPoint& cursor, double threshold = PICK_PX);

// The drawn shaft as a pixel vector; nothing when it is shorter than a pixel (pointing at or
// away from the viewer) or not finite.
[[nodiscard]] std::optional<Eigen::Vector2d> axis_screen_vector(const ScreenPolyline& handle);
// Signed pixels of cursor motion along the shaft; 0 without a shaft.
[[nodiscard]] double axis_drag_pixels(const ScreenPolyline& handle, double dx, double dy);
// World units per pixel along the shaft; 0 without a shaft.
[[nodiscard]] double axis_world_per_pixel(const ScreenPolyline& handle, double world_length);

// Signed degrees the cursor swept around a ring's projected centre, turned the other way when
// the ring's axis points away from the viewer.
[[nodiscard]] double sweep_degrees(const ScreenPoint& center, const ScreenPoint& previous,
                                   const ScreenPoint& current, bool toward_viewer);

// The world length that spans `pixels` at the origin's distance from the eye.
[[nodiscard]] double handle_world_length(const Vec3& eye, const Vec3& origin, double pixels,
                                         double fov_deg, double viewport_height);

}  // namespace solvane
