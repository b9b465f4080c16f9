#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "core/base/point.h"

namespace solvane {

// Vertex data of the glyph shapes, at unit size. The renderer turns these tables into display
// lists; keeping them here lets their order, winding and extents be checked without a display.

// The vector scaled to length 1; a vector too short to have a direction gives (0, 1, 0).
[[nodiscard]] Point3 normalized(const Point3& v);
[[nodiscard]] Point3 cross(const Point3& a, const Point3& b);
[[nodiscard]] double dot(const Point3& a, const Point3& b);

// A polyhedron with every face wound counter-clockwise seen from outside.
struct Polyhedron {
    std::vector<Point3> vertices;
    std::vector<std::vector<int>> faces;
};

// The unit normal of the face through its first three vertices.
[[nodiscard]] Point3 face_normal(const Polyhedron& shape, const std::vector<int>& face);

// The triangle (a, b, c) wound so that its normal points away from the origin.
[[nodiscard]] std::array<int, 3> orient_outward(const std::vector<Point3>& vertices, int a, int b,
                                                int c);

// Every triangle of mutually nearest neighbours, each found once, in discovery order.
[[nodiscard]] std::vector<std::vector<int>> find_triangles(const std::vector<Point3>& vertices);

// One pentagon per face direction: the five vertices nearest that direction, in angular order.
[[nodiscard]] std::vector<std::vector<int>> find_pentagons(const std::vector<Point3>& vertices,
                                                           const std::vector<Point3>& directions);

// The regular solids, circumradius 1.
[[nodiscard]] const Polyhedron& tetrahedron();
[[nodiscard]] const Polyhedron& octahedron();
[[nodiscard]] const Polyhedron& icosahedron();
[[nodiscard]] const Polyhedron& dodecahedron();

// The distance from the origin to the nearest face plane: the largest ball about the origin
// inside the solid.
[[nodiscard]] double inner_radius(const Polyhedron& shape);

// The radius of the largest ball about the local origin inside a unit glyph shape: where a glyph
// surely covers the pixels around its centre. 0 for shapes hollow or flat there, and wires.
[[nodiscard]] double shape_inner_radius(std::int64_t geo_id);

// Texture coordinate of a polyhedron vertex, with Y as the pole axis.
[[nodiscard]] Point2 spherical_uv(const Point3& vertex);

// Cube inscribed in the unit sphere: corners (±c, ±c, ±c) and six quads with axis normals.
inline constexpr double CUBE_HALF_EXTENT = 0.5773502691896258;  // 1/sqrt(3)
struct CubeFace {
    std::array<int, 4> corners;
    Point3 normal;
};
[[nodiscard]] const std::array<Point3, 8>& cube_corners();
[[nodiscard]] const std::array<CubeFace, 6>& cube_faces();

// Torus lying in the XY plane around Z.
inline constexpr int TORUS_RINGS = 24;
inline constexpr int TORUS_SIDES = 16;
struct SurfacePoint {
    Point3 position;
    Point3 normal;
};
[[nodiscard]] SurfacePoint torus_point(double major, double minor, double ring_angle,
                                       double side_angle);

// The key of the torus list a ratio draws with, in hundredths. A ratio that is not finite
// draws with the default; others are held to 0..10 first so that an animation sweeping wild
// values cannot grow the cache without bound.
inline constexpr double TORUS_RATIO_MAX = 10.0;
[[nodiscard]] int torus_ratio_key(double ratio);
[[nodiscard]] inline double torus_ratio_of_key(int key) {
    return key / 100.0;
}

// Pushpin profile: bands between rings of (radius, z) with (radial, z) normals.
inline constexpr int PIN_SLICES = 12;
inline constexpr int PIN_DOME_STACKS = 4;
inline constexpr double PIN_TOP = 1.1;
struct PinRing {
    double radius, z, normal_radial, normal_z;
};
struct PinBand {
    PinRing lower, upper;
};
[[nodiscard]] const std::vector<PinBand>& pin_bands();
// Apex, rim and dome points of the profile, consecutive duplicates dropped.
[[nodiscard]] std::vector<Point2> pin_outline();

// Flat markers in the XY plane.
inline constexpr int CIRCLE_POINTS = 24;
inline constexpr double STAR_INNER_RADIUS = 0.382;
inline constexpr double CROSS_HALF_WIDTH = 0.3;
[[nodiscard]] std::vector<Point2> circle_outline();
[[nodiscard]] std::vector<Point2> star_outline();
// The two bars, four corners each, counter-clockwise seen from +Z.
[[nodiscard]] std::array<std::array<Point2, 4>, 2> cross_bars();
// Marker texture coordinate: the unit square laid over the marker's bounding square.
[[nodiscard]] inline Point2 marker_uv(const Point2& p) {
    return {(p[0] + 1.0) / 2.0, (p[1] + 1.0) / 2.0};
}

}  // namespace solvane
