#include "core/spatial/topology.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace solvane {

namespace {

constexpr double RADIANS_PER_DEGREE = std::numbers::pi / 180.0;

struct SinCos {
    double sin, cos;
};

// Every angle of the engine goes through here, once per angle and row: the trigonometry is most
// of the cost of a transform pass. sin(+-0) is +-0 and cos(+-0) is 1, exactly.
SinCos sin_cos_degrees(double degrees) {
    const double r = degrees * RADIANS_PER_DEGREE;
    if (r == 0.0) return {r, 1.0};
    return {std::sin(r), std::cos(r)};
}

Mat3 elementary_x(SinCos a) {
    Mat3 m;
    m << 1, 0, 0, 0, a.cos, -a.sin, 0, a.sin, a.cos;
    return m;
}

Mat3 elementary_y(SinCos a) {
    Mat3 m;
    m << a.cos, 0, a.sin, 0, 1, 0, -a.sin, 0, a.cos;
    return m;
}

Mat3 elementary_z(SinCos a) {
    Mat3 m;
    m << a.cos, -a.sin, 0, a.sin, a.cos, 0, 0, 0, 1;
    return m;
}

// m times an elementary rotation, without the products by its zeros and ones: the same sums as
// the full product, term for term, at a fifth of the cost.
Mat3 times_rotation_x(const Mat3& m, SinCos a) {
    Mat3 r;
    r.col(0) = m.col(0);
    r.col(1) = m.col(1) * a.cos + m.col(2) * a.sin;
    r.col(2) = m.col(1) * -a.sin + m.col(2) * a.cos;
    return r;
}

Mat3 times_rotation_y(const Mat3& m, SinCos a) {
    Mat3 r;
    r.col(0) = m.col(0) * a.cos + m.col(2) * -a.sin;
    r.col(1) = m.col(1);
    r.col(2) = m.col(0) * a.sin + m.col(2) * a.cos;
    return r;
}

Mat3 times_rotation_z(const Mat3& m, SinCos a) {
    Mat3 r;
    r.col(0) = m.col(0) * a.cos + m.col(1) * a.sin;
    r.col(1) = m.col(0) * -a.sin + m.col(1) * a.cos;
    r.col(2) = m.col(2);
    return r;
}

struct CubeFace {
    Vec3 normal, u, v;
    Mat3 base_rotation;
};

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

// Rz(lon) * Ry(90 - lat): turns +Z onto the outward normal at this longitude and latitude; on a
// torus the normal at orbit angle lon and tube angle lat has the same form. The sine and cosine
// of 90 - lat are the cosine and sine of lat, which the offset needs anyway; taking them from
// there saves a third of the trigonometry of these children and the rounding of 90 - lat.
Mat3 outward_rotation(SinCos lon, SinCos lat) {
    return times_rotation_y(elementary_z(lon), SinCos{.sin = lat.cos, .cos = lat.sin});
}

Vec3 kml_offset(SinCos lon, SinCos lat, double r) {
    return {r * lat.cos * lon.cos, r * lat.cos * lon.sin, r * lat.sin};
}

Vec3 cube_offset(const Vec3& t, double distance, std::int64_t subspace) {
    const CubeFace& face = cube_face(subspace);
    return distance * face.normal + t.x() * face.u + t.y() * face.v;
}

// Orbit angle u around the ring of radius `major`, tube angle v on a tube of radius `tube`.
Vec3 torus_offset(SinCos u, SinCos v, double major, double tube) {
    const double radial = major + tube * v.cos;
    return {radial * u.cos, radial * u.sin, tube * v.sin};
}

// Angle a around the local Z axis at distance `radial` from it, height `height`.
Vec3 around_z_offset(SinCos a, double radial, double height) {
    return {radial * a.cos, radial * a.sin, height};
}

// A child's base rotation and offset together. Both read the same angles in every topology that
// turns its children (always axes that topo_scale leaves alone), so each is computed once.
struct ChildFrame {
    Mat3 base_rotation;
    Vec3 offset;
};

ChildFrame child_frame(const Node* parent, double tx, double ty, double tz, double base_scale,
                       std::int64_t subspace) {
    const Mat3 identity = Mat3::Identity();
    if (parent == nullptr) return {identity, {tx, ty, tz}};
    if (is_grid(parent)) {
        if (!grid_is_globe(*parent)) {
            const auto [center_lon, center_lat] = grid_center(*parent);
            return {identity, {tx - center_lon, ty - center_lat, tz}};
        }
        const SinCos lon = sin_cos_degrees(tx);
        const SinCos lat = sin_cos_degrees(ty);
        return {outward_rotation(lon, lat), kml_offset(lon, lat, GRID_GLOBE_RADIUS + tz)};
    }

    const Vec3 t = scale_linear_axes(parent, tx, ty, tz);
    const double base = base_scale;
    switch (effective_topology(parent->topo)) {
        case TOPO_CUBE:
            return {cube_face(subspace).base_rotation, cube_offset(t, base + t.z(), subspace)};
        case TOPO_ZCUBE:
            return {identity, cube_offset(t, t.z(), subspace)};
        case TOPO_SPHERE:
        case TOPO_POINT: {
            const SinCos lon = sin_cos_degrees(t.x());
            const SinCos lat = sin_cos_degrees(t.y());
            const double radius = parent->topo == TOPO_SPHERE ? base : 0.0;
            return {outward_rotation(lon, lat), kml_offset(lon, lat, radius + t.z())};
        }
        case TOPO_ZSPHERE:
            return {identity, kml_offset(sin_cos_degrees(t.x()), sin_cos_degrees(t.y()), t.z())};
        case TOPO_TORUS:
        case TOPO_ZTORUS: {
            const SinCos u = sin_cos_degrees(t.x());
            const SinCos v = sin_cos_degrees(t.y());
            const TorusRadii radii = torus_radii(parent->ratio, base);
            const double tube = parent->topo == TOPO_TORUS ? radii.minor + t.z() : t.z();
            return {outward_rotation(u, v), torus_offset(u, v, radii.major, tube)};
        }
        case TOPO_CYLINDER: {
            const SinCos a = sin_cos_degrees(t.x());
            return {elementary_z(a), around_z_offset(a, base + t.z(), t.y())};
        }
        case TOPO_ZCYLINDER:
        case TOPO_ZROD: {
            const SinCos a = sin_cos_degrees(t.x());
            return {elementary_z(a), around_z_offset(a, t.z(), t.y())};
        }
        case TOPO_PIN:
            return {identity, {t.y(), t.z(), base + t.x()}};
        case TOPO_ROD: {
            // translate_x 0..180 runs the rod's drawn length of 2 * ROD_HEIGHT_FACTOR * base.
            const SinCos a = sin_cos_degrees(t.y());
            return {elementary_z(a),
                    around_z_offset(a, t.z(), t.x() / 180.0 * 2.0 * base * ROD_HEIGHT_FACTOR)};
        }
        case TOPO_SPIRAL: {
            // One turn of 360 degrees climbs `base` units.
            const SinCos theta = sin_cos_degrees(t.x());
            return {elementary_z(theta),
                    around_z_offset(theta, base + t.z(), t.x() / 360.0 * base + t.y())};
        }
        default:
            return {identity, t};
    }
}

}  // namespace

GlMatrix to_gl_matrix(const Mat4& matrix) {
    GlMatrix gl{};
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row)
            gl[column * 4 + row] = static_cast<float>(matrix(row, column));
    return gl;
}

GlMatrix to_gl_matrix(const Mat34& placement) {
    GlMatrix gl{};
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 3; ++row)
            gl[column * 4 + row] = static_cast<float>(placement(row, column));
        gl[column * 4 + 3] = column == 3 ? 1.0f : 0.0f;
    }
    return gl;
}

Mat4 to_mat4(const Mat34& placement) {
    Mat4 matrix;
    matrix.topRows<3>() = placement;
    matrix.row(3) << 0, 0, 0, 1;
    return matrix;
}

Mat3 rotation_x(double degrees) {
    return elementary_x(sin_cos_degrees(degrees));
}

Mat3 rotation_y(double degrees) {
    return elementary_y(sin_cos_degrees(degrees));
}

Mat3 rotation_z(double degrees) {
    return elementary_z(sin_cos_degrees(degrees));
}

Mat3 local_rotation_matrix(double rx, double ry, double rz, std::int64_t rotation_mode) {
    if (rotation_mode == ROTATION_MODE_EULER_XYZ)
        return times_rotation_z(
            times_rotation_y(elementary_x(sin_cos_degrees(rx)), sin_cos_degrees(ry)),
            sin_cos_degrees(rz));
    return times_rotation_z(
        times_rotation_x(elementary_z(sin_cos_degrees(-ry)), sin_cos_degrees(-rx)),
        sin_cos_degrees(-rz));
}

Mat3 child_base_rotation(const Node* parent, double tx, double ty, std::int64_t subspace) {
    return child_frame(parent, tx, ty, 0.0, 1.0, subspace).base_rotation;
}

AxisFlags linear_placement_axes(const Node* parent) {
    if (parent == nullptr || is_grid(parent)) return {false, false, false};
    return LINEAR_PLACEMENT_AXES[effective_topology(parent->topo)];
}

Vec3 scale_linear_axes(const Node* parent, double tx, double ty, double tz) {
    Vec3 t{tx, ty, tz};
    const AxisFlags linear = linear_placement_axes(parent);
    for (int axis = 0; axis < 3; ++axis)
        if (linear[axis]) t[axis] *= parent->topo_scale;
    return t;
}

Vec3 kml_offset(double longitude, double latitude, double altitude, double radius) {
    return kml_offset(sin_cos_degrees(longitude), sin_cos_degrees(latitude), radius + altitude);
}

Vec3 placement_offset(const Node* parent, double tx, double ty, double tz, double base_scale,
                      std::int64_t subspace) {
    return child_frame(parent, tx, ty, tz, base_scale, subspace).offset;
}

LocalPlacement local_placement(const Node& node, const Node* parent, double base_scale) {
    const ChildFrame frame = child_frame(parent, node.translate_x, node.translate_y,
                                         node.translate_z, base_scale, node.subspace);
    return {frame.base_rotation * local_rotation_matrix(node.rotate_x, node.rotate_y, node.rotate_z,
                                                        node.rotation_mode),
            frame.offset};
}

}  // namespace solvane
