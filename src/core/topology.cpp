/*
 * Turns a node's placement fields into a rotation and an offset relative to its parent, with the
 * parent's type and topology choosing the formula. child_base_rotation gives the axes a child
 * starts from, and placement_offset gives its position in the parent's frame. The two switch on
 * the same effective topology and must agree on which translation is the angle. Angles arrive in
 * degrees and become radians just before the trigonometry. Beyond a constant table of cube faces
 * no state is kept, so a result depends on the arguments alone.
 */
#include "core/topology.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace solvane {

namespace {

constexpr double RADIANS_PER_DEGREE = std::numbers::pi / 180.0;

double radians(double degrees) {
    return degrees * RADIANS_PER_DEGREE;
}

struct CubeFace {
    Vec3 normal, u, v;
    Mat3 base_rotation;
};

// The subspace is clamped, so -1 gives the first face and a too large value the last. Each
// base_rotation turns +Z onto the face normal. u and v are the directions of x and y translation,
// not columns of that rotation: on the first face x moves along +Y, while rotation_y(90) turns the
// X axis to -Z.
const CubeFace& cube_face(std::int64_t subspace) {
    static const std::array<CubeFace, CUBE_FACE_COUNT> faces = {{
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, rotation_y(90)},
        {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}, rotation_y(-90)},
        {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, rotation_x(-90)},
        {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}, rotation_x(90)},
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}, Mat3::Identity()},
        {{0, 0, -1}, {1, 0, 0}, {0, -1, 0}, rotation_x(180)},
    }};
    return faces[std::clamp<std::int64_t>(subspace, 0, CUBE_FACE_COUNT - 1)];
}

bool is_grid(const Node* node) {
    return node != nullptr && node->type == NODE_TYPE_GRID;
}

// Turns +Z onto the outward normal at this longitude and latitude; on a torus the normal at
// orbit angle tx and tube angle ty has the same form.
Mat3 outward_rotation(double tx, double ty) {
    // The right-hand factor acts first: it tilts +Z towards +X, then the turn about Z brings it to
    // the longitude. At (0, 0) the normal is +X; at latitude 90 the tilt is zero and +Z stays up.
    return rotation_z(tx) * rotation_y(90.0 - ty);
}

// `distance` already includes the z translation where it counts, so t.z() is not read here.
Vec3 cube_offset(const Vec3& t, double distance, std::int64_t subspace) {
    const CubeFace& face = cube_face(subspace);
    return distance * face.normal + t.x() * face.u + t.y() * face.v;
}

// Orbit angle tx around the ring of radius `major`, tube angle ty on a tube of radius `tube`.
Vec3 torus_offset(const Vec3& t, double major, double tube) {
    const double u = radians(t.x());
    const double v = radians(t.y());
    // Distance from the ring's axis: major + tube at tube angle 0, on the outside, and major -
    // tube at 180, on the inside.
    const double radial = major + tube * std::cos(v);
    return {radial * std::cos(u), radial * std::sin(u), tube * std::sin(v)};
}

// Angle tx around the local Z axis at distance `radial` from it, height `height`.
Vec3 around_z_offset(double angle_degrees, double radial, double height) {
    const double a = radians(angle_degrees);
    return {radial * std::cos(a), radial * std::sin(a), height};
}

}  // namespace

// Flattens column by column and narrows to float, so the matrix's last column, which holds a
// translation, lands in elements 12 to 14.
GlMatrix to_gl_matrix(const Mat4& matrix) {
    GlMatrix gl{};
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row)
            gl[column * 4 + row] = static_cast<float>(matrix(row, column));
    return gl;
}

Mat3 rotation_x(double degrees) {
    const double c = std::cos(radians(degrees));
    const double s = std::sin(radians(degrees));
    Mat3 m;
    m << 1, 0, 0, 0, c, -s, 0, s, c;
    return m;
}

// The sine signs are mirrored compared with the X and Z rotations: a positive angle turns Z
// towards X, so 90 degrees takes +Z to +X.
Mat3 rotation_y(double degrees) {
    const double c = std::cos(radians(degrees));
    const double s = std::sin(radians(degrees));
    Mat3 m;
    m << c, 0, s, 0, 1, 0, -s, 0, c;
    return m;
}

Mat3 rotation_z(double degrees) {
    const double c = std::cos(radians(degrees));
    const double s = std::sin(radians(degrees));
    Mat3 m;
    m << c, -s, 0, s, c, 0, 0, 0, 1;
    return m;
}

// Products act from right to left, so the Euler mode turns about Z first and X last. Every other
// mode value takes the Z-X-Z form with negated angles; with rx at 0 its two Z turns simply add up.
Mat3 local_rotation_matrix(double rx, double ry, double rz, std::int64_t rotation_mode) {
    if (rotation_mode == ROTATION_MODE_EULER_XYZ)
        return rotation_x(rx) * rotation_y(ry) * rotation_z(rz);
    return rotation_z(-ry) * rotation_x(-rx) * rotation_z(-rz);
}

Mat3 child_base_rotation(const Node* parent, double tx, double ty, std::int64_t subspace) {
    if (parent == nullptr) return Mat3::Identity();
    if (is_grid(parent))
        return grid_is_globe(*parent) ? outward_rotation(tx, ty) : Mat3::Identity();
    // Uses the raw translations, without topo_scale. A rod turns by ty because its tx runs along
    // the length.
    switch (effective_topology(parent->topo)) {
        case TOPO_ROD:
            return rotation_z(ty);
        case TOPO_ZROD:
        case TOPO_CYLINDER:
        case TOPO_ZCYLINDER:
        case TOPO_SPIRAL:
            return rotation_z(tx);
        case TOPO_SPHERE:
        case TOPO_POINT:
        case TOPO_TORUS:
        case TOPO_ZTORUS:
            return outward_rotation(tx, ty);
        case TOPO_CUBE:
            return cube_face(subspace).base_rotation;
        default:
            return Mat3::Identity();
    }
}

AxisFlags linear_placement_axes(const Node* parent) {
    if (parent == nullptr || is_grid(parent)) return {false, false, false};
    return LINEAR_PLACEMENT_AXES[effective_topology(parent->topo)];
}

Vec3 scale_linear_axes(const Node* parent, double tx, double ty, double tz) {
    Vec3 t{tx, ty, tz};
    const AxisFlags linear = linear_placement_axes(parent);
    // Without a parent all flags are false, so the null pointer is never dereferenced.
    for (int axis = 0; axis < 3; ++axis)
        if (linear[axis]) t[axis] *= parent->topo_scale;
    return t;
}

Vec3 kml_offset(double longitude, double latitude, double altitude, double radius) {
    const double r = radius + altitude;
    const double lon = radians(longitude);
    const double lat = radians(latitude);
    return {r * std::cos(lat) * std::cos(lon), r * std::cos(lat) * std::sin(lon),
            r * std::sin(lat)};
}

Vec3 placement_offset(const Node* parent, double tx, double ty, double tz, double base_scale,
                      std::int64_t subspace) {
    if (parent == nullptr) return {tx, ty, tz};
    if (is_grid(parent)) {
        // Longitude 0, latitude 0 lies on +X and latitude 90 on +Z; tz adds to the globe's radius.
        if (grid_is_globe(*parent)) return kml_offset(tx, ty, tz, GRID_GLOBE_RADIUS);
        const auto [center_lon, center_lat] = grid_center(*parent);
        return {tx - center_lon, ty - center_lat, tz};
    }

    const Vec3 t = scale_linear_axes(parent, tx, ty, tz);
    const double base = base_scale;
    switch (effective_topology(parent->topo)) {
        case TOPO_CUBE:
            return cube_offset(t, base + t.z(), subspace);
        // Here z alone is the distance from the centre, where TOPO_CUBE adds it to the base.
        case TOPO_ZCUBE:
            return cube_offset(t, t.z(), subspace);
        case TOPO_SPHERE:
            return kml_offset(t.x(), t.y(), t.z(), base);
        case TOPO_POINT:
        case TOPO_ZSPHERE:
            return kml_offset(t.x(), t.y(), t.z(), 0.0);
        case TOPO_TORUS: {
            const TorusRadii radii = torus_radii(parent->ratio, base);
            return torus_offset(t, radii.major, radii.minor + t.z());
        }
        // Keeps the ring of the torus but takes z as the whole tube radius, so z = 0 lies on the
        // ring itself.
        case TOPO_ZTORUS:
            return torus_offset(t, torus_radii(parent->ratio, base).major, t.z());
        case TOPO_CYLINDER:
            return around_z_offset(t.x(), base + t.z(), t.y());
        case TOPO_ZCYLINDER:
        case TOPO_ZROD:
            return around_z_offset(t.x(), t.z(), t.y());
        case TOPO_PIN:
            // The axes are permuted: x runs along the parent's Z starting at `base`, y along X and
            // z along Y.
            return {t.y(), t.z(), base + t.x()};
        case TOPO_ROD:
            // translate_x 0..180 runs the rod's drawn length of 2 * ROD_HEIGHT_FACTOR * base.
            return around_z_offset(t.y(), t.z(), t.x() / 180.0 * 2.0 * base * ROD_HEIGHT_FACTOR);
        // With base 10, x = 720 gives two turns and a height of 20, to which y is added.
        case TOPO_SPIRAL:
            // One turn of 360 degrees climbs `base` units.
            return around_z_offset(t.x(), base + t.z(), t.x() / 360.0 * base + t.y());
        default:
            return t;
    }
}

}  // namespace solvane
