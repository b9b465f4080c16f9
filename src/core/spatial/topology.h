#pragma once

#include <Eigen/Core>
#include <array>
#include <cstdint>
#include <string_view>

#include "core/records/node.h"

namespace solvane {

// Matrices act on column vectors; every angle crossing these interfaces is in degrees.
using Mat3 = Eigen::Matrix3d;
using Vec3 = Eigen::Vector3d;
// A placement: the 3 x 3 part in the upper left, the translation in the last column.
using Mat4 = Eigen::Matrix4d;
// A placement without its constant bottom row (0, 0, 0, 1), as stored for every node.
using Mat34 = Eigen::Matrix<double, 3, 4>;
// A Mat4 as OpenGL takes it (glMultMatrixf, glLoadMatrixf): single precision, column-major.
using GlMatrix = std::array<float, 16>;

[[nodiscard]] GlMatrix to_gl_matrix(const Mat4& matrix);
[[nodiscard]] GlMatrix to_gl_matrix(const Mat34& placement);
[[nodiscard]] Mat4 to_mat4(const Mat34& placement);

// ---------------------------------------------------------------------------------------------
// Topologies: how a parent lays out its children
// ---------------------------------------------------------------------------------------------

inline constexpr std::int64_t TOPO_NONE = 0;
inline constexpr std::int64_t TOPO_CUBE = 1;
inline constexpr std::int64_t TOPO_SPHERE = 2;
inline constexpr std::int64_t TOPO_TORUS = 3;
inline constexpr std::int64_t TOPO_CYLINDER = 4;
inline constexpr std::int64_t TOPO_PIN = 5;
inline constexpr std::int64_t TOPO_ROD = 6;
inline constexpr std::int64_t TOPO_POINT = 7;
inline constexpr std::int64_t TOPO_PLANE = 8;
inline constexpr std::int64_t TOPO_ZCUBE = 9;
inline constexpr std::int64_t TOPO_ZSPHERE = 10;
inline constexpr std::int64_t TOPO_ZTORUS = 11;
inline constexpr std::int64_t TOPO_ZCYLINDER = 12;
inline constexpr std::int64_t TOPO_ZROD = 13;
inline constexpr std::int64_t TOPO_SPIRAL = 14;
inline constexpr std::int64_t TOPO_VIDEO = 15;
inline constexpr std::int64_t TOPO_PLOT = 16;
inline constexpr std::int64_t TOPO_SURFACE = 17;
inline constexpr int TOPO_COUNT = 18;

inline constexpr std::array<std::string_view, TOPO_COUNT> TOPO_LABELS = {
    "None",      "Cube",  "Sphere (KML)", "Torus", "Cylinder", "Pin",
    "Rod",       "Point", "Plane (Grid)", "Zcube", "Zsphere",  "Ztorus",
    "Zcylinder", "Zrod",  "Spiral",       "Video", "Plot",     "Surface"};

// Which of a child's translate axes its parent's topology reads as distances (and therefore
// multiplies by the parent's topo_scale) rather than as angles or normalised positions.
using AxisFlags = std::array<bool, 3>;
inline constexpr std::array<AxisFlags, TOPO_COUNT> LINEAR_PLACEMENT_AXES = {{
    {true, true, true},    // None
    {true, true, true},    // Cube
    {false, false, true},  // Sphere
    {false, false, true},  // Torus
    {false, true, true},   // Cylinder
    {true, true, true},    // Pin
    {false, false, true},  // Rod
    {false, false, true},  // Point
    {true, true, true},    // Plane
    {true, true, true},    // Zcube
    {false, false, true},  // Zsphere
    {false, false, true},  // Ztorus
    {false, true, true},   // Zcylinder
    {false, true, true},   // Zrod
    {false, true, true},   // Spiral
    {true, true, true},    // Video
    {true, true, true},    // Plot
    {true, true, true},    // Surface
}};

// Cube faces by a child's subspace (clamped to 0..5).
inline constexpr int CUBE_FACE_COUNT = 6;
inline constexpr std::array<std::string_view, CUBE_FACE_COUNT> CUBE_FACE_NAMES = {"+X", "-X", "+Y",
                                                                                  "-Y", "+Z", "-Z"};

// An id outside the table lays children out like TOPO_NONE.
[[nodiscard]] constexpr std::int64_t effective_topology(std::int64_t topo) {
    return topo >= 0 && topo < TOPO_COUNT ? topo : TOPO_NONE;
}

// ---------------------------------------------------------------------------------------------
// Rotations
// ---------------------------------------------------------------------------------------------

[[nodiscard]] Mat3 rotation_x(double degrees);
[[nodiscard]] Mat3 rotation_y(double degrees);
[[nodiscard]] Mat3 rotation_z(double degrees);

// A node's own rotation from rotate_x/y/z. Euler XYZ: Rx(rx)·Ry(ry)·Rz(rz). Any other mode is
// Heading/Tilt/Roll: Rz(-ry)·Rx(-rx)·Rz(-rz).
[[nodiscard]] Mat3 local_rotation_matrix(
    double rx, double ry, double rz, std::int64_t rotation_mode = ROTATION_MODE_HEADING_TILT_ROLL);

// The rotation a parent gives a child so that the child's +Z faces outward from the parent's
// surface at the child's (unscaled) translate_x/translate_y. `parent` is null for a root.
[[nodiscard]] Mat3 child_base_rotation(const Node* parent, double tx, double ty,
                                       std::int64_t subspace);

// ---------------------------------------------------------------------------------------------
// Offsets of a child from its parent's centre, in the parent's unscaled, unrotated frame
// ---------------------------------------------------------------------------------------------

// All false for a root and for a World Grid parent, whose children never see topo_scale.
[[nodiscard]] AxisFlags linear_placement_axes(const Node* parent);

// tx, ty, tz with the parent's linear axes multiplied by its topo_scale.
[[nodiscard]] Vec3 scale_linear_axes(const Node* parent, double tx, double ty, double tz);

// Longitude 0/latitude 0 on +X, longitude 90 on +Y, latitude 90 on +Z, at radius + altitude.
[[nodiscard]] Vec3 kml_offset(double longitude, double latitude, double altitude, double radius);

// Where a child with these translate values sits relative to its parent's centre. For a root
// (null parent) the translate values are world coordinates and come back unchanged.
[[nodiscard]] Vec3 placement_offset(const Node* parent, double tx, double ty, double tz,
                                    double base_scale, std::int64_t subspace);

// What a node's own fields and its parent's record make of it: child_local (the parent's base
// rotation times the node's own rotation) and its placement offset. The transform engine places
// every node through here, so its numbers are exactly those of the functions above.
struct LocalPlacement {
    Mat3 child_local;
    Vec3 offset;
};
[[nodiscard]] LocalPlacement local_placement(const Node& node, const Node* parent,
                                             double base_scale);

}  // namespace solvane
