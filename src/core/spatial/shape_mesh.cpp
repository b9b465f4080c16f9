/*
 * Turns a geometry id into indexed vertices, triangles and lines at unit size. A shape builder
 * passes each vertex to a MeshBuilder, gets back an index, and then submits lists of those indices
 * as quads, fans, strips, loops or plain triangles. Solid variants give a vertex the normal of its
 * surface and a texture coordinate, while wire variants use the direction from the origin. Cones
 * and cylinders are assembled from separately placed pieces; other shapes are one piece at the
 * origin. Merging adds the vertices of each piece again with its placement applied and renumbers
 * the indices to match.
 */
#include "core/spatial/shape_mesh.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/spatial/mesh_builder.h"
#include "core/spatial/quadric_mesh.h"

namespace solvane {

namespace {

constexpr double PI = std::numbers::pi;
constexpr int GRID_WIRE_SEGMENTS = 8;

std::array<float, 3> f3(double x, double y, double z) {
    return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
}
std::array<float, 3> f3(const Point3& p) {
    return f3(p[0], p[1], p[2]);
}
std::array<float, 2> f2(const Point2& p) {
    return {static_cast<float>(p[0]), static_cast<float>(p[1])};
}

MeshVertex lit(const std::array<float, 3>& position, const std::array<float, 3>& normal,
               const std::array<float, 2>& uv = {}) {
    return {position, normal, uv};
}

// The position doubles as the normal direction, so (0, 0, 2) gets the normal (0, 0, 1). A point at
// the origin has no direction and would divide by zero when normalized, hence the fixed +Z.
MeshVertex wire(const Point3& p) {
    const double length = std::sqrt(dot(p, p));
    return {f3(p), length > 0.0 ? f3(normalized(p)) : f3(0.0, 0.0, 1.0), {}};
}

// A solid cube gathers the corners of all its faces and submits them as one list of quads. Corners
// are added again for each face because neighbouring faces need different normals at the same
// position.
void build_cube(MeshBuilder& out, bool is_wire) {
    static constexpr std::array<Point2, 4> corner_uv = {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}};
    const auto& corners = cube_corners();
    std::vector<std::uint32_t> v;
    for (const CubeFace& face : cube_faces()) {
        for (int i = 0; i < 4; ++i) {
            const Point3& p = corners[face.corners[i]];
            v.push_back(out.add(is_wire ? wire(p) : lit(f3(p), f3(face.normal), f2(corner_uv[i]))));
        }
        // A loop joins everything in the list and closes it, so each face needs a list of its own.
        // An edge between two faces is therefore submitted twice.
        if (is_wire) {
            out.line_loop(v);
            v.clear();
        }
    }
    if (!is_wire) out.quads(v);
}

// Each face is shaded flat with a single normal, but texture coordinates come from the vertex
// position, so they do not restart from face to face.
void build_polyhedron(MeshBuilder& out, const Polyhedron& shape, bool is_wire) {
    std::vector<std::uint32_t> all, v;
    for (const auto& face : shape.faces) {
        v.clear();
        const Point3 n = face_normal(shape, face);
        for (int i : face) {
            const Point3& p = shape.vertices[i];
            v.push_back(out.add(is_wire ? wire(p) : lit(f3(p), f3(n), f2(spherical_uv(p)))));
        }
        // Triangular faces are collected and submitted together after the loop, while larger faces
        // go out at once as fans. In a shape with both kinds the fans would come first. The list
        // stays empty for wire shapes.
        if (is_wire)
            out.line_loop(v);
        else if (face.size() == 3)
            all.insert(all.end(), v.begin(), v.end());
        else
            out.triangle_fan(v);
    }
    out.triangles(all);
}

// Wire tori are two families of closed loops, first around the tube at each ring and then around
// the main axis at each side. Solid tori are one quad strip per ring step. The side count must be
// positive, since the solid loop evaluates side 0 even when there are none and would divide zero
// by zero.
void build_torus(MeshBuilder& out, double ratio, bool is_wire, const ShapeCut& cut) {
    const auto [major, minor] = torus_radii(ratio);
    const int rings = cut.torus_rings, sides = cut.torus_sides;
    auto ring_angle = [rings](int i) { return 2.0 * PI * i / rings; };
    auto side_angle = [sides](int j) { return 2.0 * PI * j / sides; };
    std::vector<std::uint32_t> v;
    if (is_wire) {
        for (int i = 0; i < rings; ++i) {
            v.clear();
            for (int j = 0; j < sides; ++j)
                v.push_back(out.add(
                    wire(torus_point(major, minor, ring_angle(i), side_angle(j)).position)));
            out.line_loop(v);
        }
        for (int j = 0; j < sides; ++j) {
            v.clear();
            for (int i = 0; i < rings; ++i)
                v.push_back(out.add(
                    wire(torus_point(major, minor, ring_angle(i), side_angle(j)).position)));
            out.line_loop(v);
        }
        return;
    }
    for (int i = 0; i < rings; ++i) {
        v.clear();
        // The side loop includes its end value so that the strip returns to its start with a
        // texture coordinate of 1 instead of 0. The inner loop alternates between ring i and ring
        // i + 1, which gives the strip its pairs: 6 sides make 7 pairs, 14 vertices and 6 quads.
        for (int j = 0; j <= sides; ++j)
            for (int k = 0; k < 2; ++k) {
                const SurfacePoint p = torus_point(major, minor, ring_angle(i + k), side_angle(j));
                v.push_back(out.add(lit(f3(p.position), f3(p.normal),
                                        f2({double(i + k) / rings, double(j) / sides}))));
            }
        out.quad_strip(v);
    }
}

// The pin is a profile of radius and height turned around Z. The wire form draws that profile at
// each slice angle and then joins the slices with horizontal loops.
void build_pin(MeshBuilder& out, bool is_wire) {
    auto slice_angle = [](int i) { return 2.0 * PI * i / PIN_SLICES; };
    std::vector<std::uint32_t> v;
    if (is_wire) {
        const std::vector<Point2> outline = pin_outline();
        for (int i = 0; i < PIN_SLICES; ++i) {
            const double c = std::cos(slice_angle(i)), s = std::sin(slice_angle(i));
            v.clear();
            for (const Point2& p : outline) v.push_back(out.add(wire({p[0] * c, p[0] * s, p[1]})));
            out.line_strip(v);
        }
        // The two end points of the outline get no loop. Writing the test as k + 1 < size keeps it
        // correct for an empty outline, where size - 1 would wrap around to a huge unsigned value.
        for (std::size_t k = 1; k + 1 < outline.size(); ++k) {
            v.clear();
            for (int i = 0; i < PIN_SLICES; ++i)
                v.push_back(
                    out.add(wire({outline[k][0] * std::cos(slice_angle(i)),
                                  outline[k][0] * std::sin(slice_angle(i)), outline[k][1]})));
            out.line_loop(v);
        }
        return;
    }
    // Each band is one strip of upper and lower ring vertices. The last slice repeats the first
    // angle with u = 1, so the texture does not run backwards across the seam. Normals turn by the
    // same sine and cosine as positions, which preserves their length.
    for (const PinBand& band : pin_bands()) {
        v.clear();
        for (int i = 0; i <= PIN_SLICES; ++i) {
            const double u = double(i) / PIN_SLICES;
            const double c = std::cos(2.0 * PI * u), s = std::sin(2.0 * PI * u);
            for (const PinRing& ring : {band.upper, band.lower})
                v.push_back(
                    out.add(lit(f3(ring.radius * c, ring.radius * s, ring.z),
                                f3(ring.normal_radial * c, ring.normal_radial * s, ring.normal_z),
                                f2({u, ring.z / PIN_TOP}))));
        }
        out.quad_strip(v);
    }
}

// The grid is a square in the plane z = 0. With 8 segments the wire form has 9 lines each way: i =
// 0 lies at -s, i = 4 at 0 and i = 8 at s. Successive pairs of vertices are the two ends of a
// line.
void build_grid(MeshBuilder& out, bool is_wire) {
    constexpr double s = GRID_HALF_EXTENT;
    std::vector<std::uint32_t> v;
    if (is_wire) {
        for (int i = 0; i <= GRID_WIRE_SEGMENTS; ++i) {
            const double x = -s + 2.0 * s * i / GRID_WIRE_SEGMENTS;
            v.push_back(out.add(wire({x, -s, 0.0})));
            v.push_back(out.add(wire({x, s, 0.0})));
        }
        for (int i = 0; i <= GRID_WIRE_SEGMENTS; ++i) {
            const double y = -s + 2.0 * s * i / GRID_WIRE_SEGMENTS;
            v.push_back(out.add(wire({-s, y, 0.0})));
            v.push_back(out.add(wire({s, y, 0.0})));
        }
        out.lines(v);
        return;
    }
    static constexpr std::array<Point2, 4> corners = {{{-s, -s}, {s, -s}, {s, s}, {-s, s}}};
    static constexpr std::array<Point2, 4> uv = {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}};
    for (int i = 0; i < 4; ++i)
        v.push_back(out.add(lit(f3(corners[i][0], corners[i][1], 0.0), f3(0, 0, 1), f2(uv[i]))));
    // The same corners in reverse order, with the opposite normal, make the underside wind
    // counter-clockwise when seen from below.
    for (int i = 3; i >= 0; --i)
        v.push_back(out.add(lit(f3(corners[i][0], corners[i][1], 0.0), f3(0, 0, -1), f2(uv[i]))));
    out.quads(v);
}

MeshVertex marker(const Point2& p, double normal_z) {
    return lit(f3(p[0], p[1], 0.0), f3(0.0, 0.0, normal_z), f2(marker_uv(p)));
}

// Both sides of a flat fan, each wound to face its own side.
void build_fan_marker(MeshBuilder& out, const std::vector<Point2>& outline) {
    for (int side = 0; side < 2; ++side) {
        std::vector<Point2> rim = outline;
        if (side == 1) std::reverse(rim.begin(), rim.end());
        const double nz = side == 0 ? 1.0 : -1.0;
        std::vector<std::uint32_t> v{out.add(marker({0.0, 0.0}, nz))};
        for (const Point2& p : rim) v.push_back(out.add(marker(p, nz)));
        // Repeating the first rim point closes the fan. An outline of 4 points gives the centre, 4
        // rim points and the repeat, hence 4 triangles. The outline must not be empty, because
        // this reads its first point.
        v.push_back(out.add(marker(rim.front(), nz)));
        out.triangle_fan(v);
    }
}

// The front faces of all bars come first, then the back faces with their points walked backwards
// to reverse the winding. Corners are consumed in fours, so each bar has to supply whole quads.
void build_cross(MeshBuilder& out) {
    const auto bars = cross_bars();
    std::vector<std::uint32_t> v;
    for (const auto& bar : bars)
        for (const Point2& p : bar) v.push_back(out.add(marker(p, 1.0)));
    for (const auto& bar : bars)
        for (auto it = bar.rbegin(); it != bar.rend(); ++it)
            v.push_back(out.add(marker(*it, -1.0)));
    out.quads(v);
}

// Cone (top radius 0) or cylinder (top radius 1) from z = -1 to z = +1: the side, the base facing
// down and, for the cylinder, the top.
std::vector<ShapePart> quadric_body_parts(double top_radius, bool is_wire, bool textured,
                                          const ShapeCut& cut) {
    std::vector<ShapePart> parts;
    // Appends a piece and fills it in place. The reference into the vector is valid until the next
    // append, so it must not outlive this call. A piece is marked closed although it is open by
    // itself, because the assembled body hides its back faces.
    auto part = [&](const ShapePlacement& at, auto&& build) {
        ShapePart& p = parts.emplace_back();
        p.placement = at;
        MeshBuilder out(p.mesh, textured);
        build(out);
        p.mesh.closed = true;
    };
    part({.z = -1.0}, [&](MeshBuilder& out) {
        add_quadric_side(out, 1.0, top_radius, 2.0, cut.slices, is_wire, textured, {});
    });
    // A wire body consists of the side alone, and its lines enclose nothing, so the closed mark
    // set above is taken back.
    if (is_wire) {
        parts.front().mesh.closed = false;
        return parts;
    }
    part({.z = -1.0, .flipped = true},
         [&](MeshBuilder& out) { add_quadric_disk(out, cut.slices, textured, {}); });
    // The top disk is built by the same call as the base and receives no radius, so it fits a side
    // whose top radius is 1. A cone ends in a point and needs no cap.
    if (top_radius > 0.0)
        part({.z = 1.0},
             [&](MeshBuilder& out) { add_quadric_disk(out, cut.slices, textured, {}); });
    return parts;
}

// Returns false, adding nothing, for an id without a case. Cones and cylinders have none because
// shape_parts handles them before calling this.
bool build(MeshBuilder& out, std::int64_t geo_id, double ratio, bool textured,
           const ShapeCut& cut) {
    const bool is_wire = is_wire_geometry(geo_id);
    switch (geo_id) {
        case GEO_CUBE_WIRE:
        case GEO_CUBE:
            build_cube(out, is_wire);
            return true;
        case GEO_SPHERE_WIRE:
        case GEO_SPHERE:
            add_quadric_sphere(out, cut.slices, cut.stacks, is_wire, textured);
            return true;
        case GEO_TORUS_WIRE:
        case GEO_TORUS:
            // Converting the ratio to its key and back rounds it, so all ratios that share a key
            // produce the same torus.
            build_torus(out, torus_ratio_of_key(torus_ratio_key(ratio)), is_wire, cut);
            return true;
        case GEO_DODECA_WIRE:
        case GEO_DODECA:
            build_polyhedron(out, dodecahedron(), is_wire);
            return true;
        case GEO_OCTA_WIRE:
        case GEO_OCTA:
            build_polyhedron(out, octahedron(), is_wire);
            return true;
        case GEO_TETRA_WIRE:
        case GEO_TETRA:
            build_polyhedron(out, tetrahedron(), is_wire);
            return true;
        case GEO_ICOSA_WIRE:
        case GEO_ICOSA:
            build_polyhedron(out, icosahedron(), is_wire);
            return true;
        case GEO_PIN:
        case GEO_PIN_WIRE:
            build_pin(out, is_wire);
            return true;
        case GEO_GRID_WIRE:
        case GEO_GRID:
            build_grid(out, is_wire);
            return true;
        case GEO_CIRCLE:
            build_fan_marker(out, circle_outline());
            return true;
        case GEO_STAR:
            build_fan_marker(out, star_outline());
            return true;
        case GEO_CROSS:
            build_cross(out);
            return true;
        default:
            return false;
    }
}

bool is_closed_solid(std::int64_t geo_id) {
    switch (geo_id) {
        case GEO_CUBE:
        case GEO_SPHERE:
        case GEO_CONE:
        case GEO_CYLINDER:
        case GEO_TORUS:
        case GEO_DODECA:
        case GEO_OCTA:
        case GEO_TETRA:
        case GEO_ICOSA:
        case GEO_PIN:
            return true;
        default:
            return false;
    }
}

}  // namespace

std::vector<ShapePart> shape_parts(std::int64_t geo_id, double ratio, ShapeTexturing texturing,
                                   const ShapeCut& cut) {
    if (geo_id == GEO_POINT || geo_id == GEO_MESH || geo_id == GEO_LINE || geo_id == GEO_LINE_PRISM)
        return {};
    // The substitution must precede the wire test below, so that the flags describe the sphere
    // actually built. An id of -1 ends up here as a solid sphere.
    if (geo_id < 0 || geo_id >= GEO_COUNT) geo_id = GEO_SPHERE;
    const bool is_wire = is_wire_geometry(geo_id);
    const bool textured = texturing == ShapeTexturing::Textured && !is_wire;
    if (geo_id == GEO_CONE || geo_id == GEO_CONE_WIRE)
        return quadric_body_parts(0.0, is_wire, textured, cut);
    if (geo_id == GEO_CYLINDER || geo_id == GEO_CYLINDER_WIRE)
        return quadric_body_parts(CYLINDER_RADIUS_RATIO, is_wire, textured, cut);
    std::vector<ShapePart> parts(1);
    // The result is ignored: an id in the table that has no builder yields one part with an empty
    // mesh, not an empty list.
    MeshBuilder out(parts.front().mesh, textured);
    (void)build(out, geo_id, ratio, textured, cut);
    parts.front().mesh.closed = is_closed_solid(geo_id);
    return parts;
}

ShapeMesh shape_mesh(std::int64_t geo_id, double ratio, ShapeTexturing texturing,
                     const ShapeCut& cut) {
    std::vector<ShapePart> parts = shape_parts(geo_id, ratio, texturing, cut);
    // A lone piece at the origin needs no merging, so its mesh is moved out. A wire cone is also a
    // single piece, but it sits at z = -1 and has to take the path below.
    if (parts.size() == 1 && parts.front().placement == ShapePlacement{})
        return std::move(parts.front().mesh);
    ShapeMesh mesh;
    // The merged mesh is closed if there is at least one piece and each of them is closed.
    // Starting from true for an empty list would call an empty mesh a solid.
    mesh.closed = !parts.empty();
    const bool textured = !parts.empty() && !parts.front().mesh.uvs.empty();
    MeshBuilder out(mesh, textured);
    for (const ShapePart& part : parts) {
        const ShapeMesh& m = part.mesh;
        mesh.closed = mesh.closed && m.closed;
        // Maps a vertex number within the piece to its number in the merged mesh, which differs
        // once earlier pieces have added theirs.
        std::vector<std::uint32_t> index(m.vertex_count());
        for (std::size_t i = 0; i < index.size(); ++i) {
            MeshVertex v;
            // Attributes are stored flat: vertex 5 has its position at elements 15 to 17 and its
            // texture coordinate at 10 and 11.
            std::copy_n(m.positions.begin() + 3 * i, 3, v.position.begin());
            std::copy_n(m.normals.begin() + 3 * i, 3, v.normal.begin());
            if (textured) std::copy_n(m.uvs.begin() + 2 * i, 2, v.uv.begin());
            index[i] = out.add(placed(v, part.placement));
        }
        std::vector<std::uint32_t> corners;
        for (std::uint32_t i : m.triangles) corners.push_back(index[i]);
        out.triangles(corners);
        corners.clear();
        for (std::uint32_t i : m.lines) corners.push_back(index[i]);
        out.lines(corners);
    }
    return mesh;
}

}  // namespace solvane
