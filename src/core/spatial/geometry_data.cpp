/*
 * Computes the vertices, faces and outlines of unit glyph shapes, and measures the ball that fits
 * inside the solids. Triangles are found by distance and pentagons by direction, both from bare
 * vertex lists, then wound outward; this works only for solids centred on the origin. Tables
 * returned by reference are built on the first call and shared afterwards. The dodecahedron takes
 * its face directions from the icosahedron, and shape_inner_radius measures all four polyhedra.
 */
#include "core/spatial/geometry_data.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <numeric>

#include "core/records/node.h"

namespace solvane {

namespace {

constexpr double PI = std::numbers::pi;
constexpr double PHI = std::numbers::phi;

Point3 operator-(const Point3& a, const Point3& b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}

Point3 scaled(const Point3& v, double k) {
    return {v[0] * k, v[1] * k, v[2] * k};
}

std::vector<Point3> scaled_all(std::vector<Point3> points, double k) {
    for (auto& p : points) p = scaled(p, k);
    return points;
}

Polyhedron with_triangle_faces(std::vector<Point3> vertices) {
    Polyhedron shape{std::move(vertices), {}};
    shape.faces = find_triangles(shape.vertices);
    return shape;
}

}  // namespace

Point3 normalized(const Point3& v) {
    const double length = std::sqrt(dot(v, v));
    if (length < 1e-12) return {0.0, 1.0, 0.0};
    return scaled(v, 1.0 / length);
}

Point3 cross(const Point3& a, const Point3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

double dot(const Point3& a, const Point3& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

Point3 face_normal(const Polyhedron& shape, const std::vector<int>& face) {
    const Point3& a = shape.vertices[face[0]];
    return normalized(cross(shape.vertices[face[1]] - a, shape.vertices[face[2]] - a));
}

std::array<int, 3> orient_outward(const std::vector<Point3>& vertices, int a, int b, int c) {
    const Point3 normal = normalized(cross(vertices[b] - vertices[a], vertices[c] - vertices[a]));
    // The dot product is the signed distance of the triangle's plane from the origin, so a
    // negative value means the normal points inward; swapping b and c reverses it.
    if (dot(normal, vertices[a]) >= 0.0) return {a, b, c};
    return {a, c, b};
}

std::vector<std::vector<int>> find_triangles(const std::vector<Point3>& vertices) {
    const int n = static_cast<int>(vertices.size());
    auto squared_distance = [&](int i, int j) {
        const Point3 d = vertices[i] - vertices[j];
        return dot(d, d);
    };
    double edge = INFINITY;
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j) edge = std::min(edge, squared_distance(i, j));
    // Distances are squared, so 6% here is about 3% of the edge length, enough to absorb rounding.
    // On the octahedron, edges measure 2 and opposite corners 4, far outside the tolerance of
    // 0.12.
    const double tolerance = 0.06 * edge;

    std::vector<std::vector<bool>> adjacent(n, std::vector<bool>(n, false));
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j)
            adjacent[i][j] = adjacent[j][i] = std::abs(squared_distance(i, j) - edge) < tolerance;

    std::vector<std::vector<int>> faces;
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j) {
            if (!adjacent[i][j]) continue;
            for (int k = j + 1; k < n; ++k) {
                if (!adjacent[i][k] || !adjacent[j][k]) continue;
                const auto t = orient_outward(vertices, i, j, k);
                faces.push_back({t[0], t[1], t[2]});
            }
        }
    return faces;
}

std::vector<std::vector<int>> find_pentagons(const std::vector<Point3>& vertices,
                                             const std::vector<Point3>& directions) {
    std::vector<std::vector<int>> faces;
    for (const Point3& f : directions) {
        std::vector<int> ranked(vertices.size());
        std::iota(ranked.begin(), ranked.end(), 0);
        // A larger dot product means nearer the direction. For (0, 1, PHI) and the unscaled
        // dodecahedron, five vertices score about 2.618 and the next best 0.618, so the cut after
        // five is clear. The list must hold at least five vertices.
        std::stable_sort(ranked.begin(), ranked.end(),
                         [&](int a, int b) { return dot(vertices[a], f) > dot(vertices[b], f); });
        std::vector<int> face(ranked.begin(), ranked.begin() + 5);

        Point3 centre{0.0, 0.0, 0.0};
        for (int v : face)
            for (int axis = 0; axis < 3; ++axis) centre[axis] += vertices[v][axis] / 5.0;
        // u and w span the face plane, with the first vertex at angle 0. The others lie near 72
        // and 144 degrees on either side, clear of the jump at 180, so sorting by angle walks once
        // around the rim.
        const Point3 u = normalized(vertices[face[0]] - centre);
        const Point3 w = cross(f, u);
        auto angle = [&](int v) {
            const Point3 d = vertices[v] - centre;
            return std::atan2(dot(d, w), dot(d, u));
        };
        std::stable_sort(face.begin(), face.end(),
                         [&](int a, int b) { return angle(a) < angle(b); });

        const Point3 normal = normalized(
            cross(vertices[face[1]] - vertices[face[0]], vertices[face[2]] - vertices[face[0]]));
        if (dot(normal, f) < 0.0) std::reverse(face.begin(), face.end());
        faces.push_back(std::move(face));
    }
    return faces;
}

const Polyhedron& tetrahedron() {
    static const Polyhedron shape = [] {
        Polyhedron t;
        // One vertex sits on +Z and three at z = -1/3, where 8/9 + 1/9 = 1 keeps them on the unit
        // sphere. The index triples below may have either winding, as orient_outward settles it.
        t.vertices = {{0.0, 0.0, 1.0},
                      {std::sqrt(8.0 / 9.0), 0.0, -1.0 / 3.0},
                      {-std::sqrt(2.0 / 9.0), std::sqrt(2.0 / 3.0), -1.0 / 3.0},
                      {-std::sqrt(2.0 / 9.0), -std::sqrt(2.0 / 3.0), -1.0 / 3.0}};
        for (const auto& [a, b, c] :
             {std::array{0, 1, 2}, std::array{0, 2, 3}, std::array{0, 3, 1}, std::array{1, 3, 2}}) {
            const auto o = orient_outward(t.vertices, a, b, c);
            t.faces.push_back({o[0], o[1], o[2]});
        }
        return t;
    }();
    return shape;
}

const Polyhedron& octahedron() {
    static const Polyhedron shape =
        with_triangle_faces({{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}});
    return shape;
}

const Polyhedron& icosahedron() {
    static const Polyhedron shape =
        with_triangle_faces(scaled_all({{0, 1, PHI},
                                        {0, -1, PHI},
                                        {0, 1, -PHI},
                                        {0, -1, -PHI},
                                        {1, PHI, 0},
                                        {-1, PHI, 0},
                                        {1, -PHI, 0},
                                        {-1, -PHI, 0},
                                        {PHI, 0, 1},
                                        {-PHI, 0, 1},
                                        {PHI, 0, -1},
                                        {-PHI, 0, -1}},
                                       1.0 / std::sqrt(1.0 + PHI * PHI)));
    return shape;
}

const Polyhedron& dodecahedron() {
    static const Polyhedron shape = [] {
        // Each vertex has length sqrt(3) before scaling: 1 + 1 + 1 for the cube corners, and p * p
        // + q * q = 2.618 + 0.382 for the rest.
        const double p = PHI;
        const double q = 1.0 / PHI;
        Polyhedron d;
        d.vertices = scaled_all({{1, 1, 1},   {1, 1, -1},  {1, -1, 1},   {1, -1, -1}, {-1, 1, 1},
                                 {-1, 1, -1}, {-1, -1, 1}, {-1, -1, -1}, {0, p, q},   {0, p, -q},
                                 {0, -p, q},  {0, -p, -q}, {q, 0, p},    {q, 0, -p},  {-q, 0, p},
                                 {-q, 0, -p}, {p, q, 0},   {p, -q, 0},   {-p, q, 0},  {-p, -q, 0}},
                                1.0 / std::sqrt(3.0));
        d.faces = find_pentagons(d.vertices, icosahedron().vertices);
        return d;
    }();
    return shape;
}

Point2 spherical_uv(const Point3& vertex) {
    if (dot(vertex, vertex) == 0.0) return {0.5, 0.5};
    const Point3 n = normalized(vertex);
    // u is the angle from +Z towards +X, so +Z gives 0.5 and +X 0.75. The clamp keeps a rounding
    // excess over 1 from making asin return not-a-number.
    return {0.5 + std::atan2(n[0], n[2]) / (2.0 * PI),
            0.5 + std::asin(std::clamp(n[1], -1.0, 1.0)) / PI};
}

const std::array<Point3, 8>& cube_corners() {
    static const std::array<Point3, 8> corners = [] {
        std::array<Point3, 8> c{};
        int i = 0;
        // The loop order makes the index a bit pattern: negative x adds 4, negative y 2 and
        // negative z 1, so corner 5 is (-c, +c, -c). cube_faces relies on it.
        for (double x : {1.0, -1.0})
            for (double y : {1.0, -1.0})
                for (double z : {1.0, -1.0})
                    c[i++] = {x * CUBE_HALF_EXTENT, y * CUBE_HALF_EXTENT, z * CUBE_HALF_EXTENT};
        return c;
    }();
    return corners;
}

const std::array<CubeFace, 6>& cube_faces() {
    static const std::array<CubeFace, 6> faces = {{
        {{0, 4, 6, 2}, {0, 0, 1}},
        {{1, 3, 7, 5}, {0, 0, -1}},
        {{0, 2, 3, 1}, {1, 0, 0}},
        {{4, 5, 7, 6}, {-1, 0, 0}},
        {{0, 1, 5, 4}, {0, 1, 0}},
        {{2, 6, 7, 3}, {0, -1, 0}},
    }};
    return faces;
}

SurfacePoint torus_point(double major, double minor, double ring_angle, double side_angle) {
    // Distance from the Z axis: major + minor at side angle 0, major - minor at PI. The normal
    // depends on the angles alone and has length 1.
    const double ring = major + minor * std::cos(side_angle);
    return {
        {ring * std::cos(ring_angle), ring * std::sin(ring_angle), minor * std::sin(side_angle)},
        {std::cos(side_angle) * std::cos(ring_angle), std::cos(side_angle) * std::sin(ring_angle),
         std::sin(side_angle)}};
}

int torus_ratio_key(double ratio) {
    // This test comes before the clamp, which would let not-a-number through to lround; infinity
    // also takes the default rather than 10. A ratio of 0.336 gives 33.6 and so key 34.
    if (!std::isfinite(ratio)) ratio = TORUS_DEFAULT_RATIO;
    return static_cast<int>(std::lround(std::clamp(ratio, 0.0, TORUS_RATIO_MAX) * 100.0));
}

const std::vector<PinBand>& pin_bands() {
    static const std::vector<PinBand> bands = [] {
        // The cone normal (1, -0.1) / sqrt(1.01) suits a side that rises ten times as far as it
        // widens. It is written out, not derived from PIN_RADIUS and PIN_HEIGHT, so a new
        // proportion needs new values here.
        const double slant = std::sqrt(1.01);
        const double cone_radial = 1.0 / slant;
        const double cone_z = -0.1 / slant;
        std::vector<PinBand> b;
        b.push_back(
            {{0.0, 0.0, cone_radial, cone_z}, {PIN_RADIUS, PIN_HEIGHT, cone_radial, cone_z}});
        // The rim is repeated with a horizontal normal, so that shading breaks sharply between
        // cone and dome. From here phi climbs 22.5 degrees a step to 90, each band's upper ring
        // becoming the next one's lower.
        PinRing lower{PIN_RADIUS, PIN_HEIGHT, 1.0, 0.0};
        for (int j = 1; j <= PIN_DOME_STACKS; ++j) {
            const double phi = (PI / 2.0) * j / PIN_DOME_STACKS;
            const PinRing upper{PIN_RADIUS * std::cos(phi), PIN_HEIGHT + PIN_RADIUS * std::sin(phi),
                                std::cos(phi), std::sin(phi)};
            b.push_back({lower, upper});
            lower = upper;
        }
        return b;
    }();
    return bands;
}

std::vector<Point2> pin_outline() {
    std::vector<Point2> outline;
    auto add = [&](const PinRing& ring) {
        const Point2 p{ring.radius, ring.z};
        // An exact comparison is enough because neighbouring bands hold identical copies of the
        // ring they share. Two cone points and four dome points remain.
        if (outline.empty() || outline.back() != p) outline.push_back(p);
    };
    for (const PinBand& band : pin_bands()) {
        add(band.lower);
        add(band.upper);
    }
    return outline;
}

std::vector<Point2> circle_outline() {
    std::vector<Point2> points;
    // Points run counter-clockwise from +X every 15 degrees; the first is not repeated, so whoever
    // draws the outline must close it.
    for (int i = 0; i < CIRCLE_POINTS; ++i) {
        const double a = 2.0 * PI * i / CIRCLE_POINTS;
        points.push_back({std::cos(a), std::sin(a)});
    }
    return points;
}

std::vector<Point2> star_outline() {
    std::vector<Point2> points;
    for (int i = 0; i < 10; ++i) {
        const double radius = i % 2 == 0 ? 1.0 : STAR_INNER_RADIUS;
        const double a = (90.0 + i * 36.0) * PI / 180.0;
        points.push_back({radius * std::cos(a), radius * std::sin(a)});
    }
    return points;
}

std::array<std::array<Point2, 4>, 2> cross_bars() {
    constexpr double w = CROSS_HALF_WIDTH;
    return {{{{{-1.0, -w}, {1.0, -w}, {1.0, w}, {-1.0, w}}},
             {{{-w, -1.0}, {w, -1.0}, {w, 1.0}, {-w, 1.0}}}}};
}

double inner_radius(const Polyhedron& shape) {
    // Any point of a face gives the same distance to its plane, so the first vertex will do. For
    // the octahedron that is 1 / sqrt(3), about 0.577.
    double nearest = std::numeric_limits<double>::infinity();
    for (const auto& face : shape.faces)
        nearest = std::min(nearest,
                           std::abs(dot(face_normal(shape, face), shape.vertices[face.front()])));
    return shape.faces.empty() ? 0.0 : nearest;
}

double shape_inner_radius(std::int64_t geo_id) {
    // Asked for every glyph of every interactive frame: the solids are measured once.
    static const std::array<double, GEO_COUNT> radii = [] {
        // Zero-filled, so a shape not set below reports 0.
        std::array<double, GEO_COUNT> r{};
        r[GEO_SPHERE] = 1.0;
        r[GEO_CUBE] = CUBE_HALF_EXTENT;
        r[GEO_CYLINDER] = std::min(CYLINDER_RADIUS_RATIO, 1.0);
        // The slanted side from the base rim (1, -1) to the apex (0, 1), in (radius, z).
        r[GEO_CONE] = 1.0 / std::sqrt(5.0);
        r[GEO_TETRA] = inner_radius(tetrahedron());
        r[GEO_OCTA] = inner_radius(octahedron());
        r[GEO_ICOSA] = inner_radius(icosahedron());
        r[GEO_DODECA] = inner_radius(dodecahedron());
        return r;
    }();
    return geo_id >= 0 && geo_id < GEO_COUNT ? radii[static_cast<std::size_t>(geo_id)] : 0.0;
}

}  // namespace solvane
