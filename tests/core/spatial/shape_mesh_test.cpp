/*
 * Checks the triangle and line meshes that shape_mesh builds for geometry ids: how many vertices
 * they use, which way their triangles turn, whether the closed ones have gaps and how far they
 * reach. A parameterised suite builds each listed shape plain and then textured and passes both
 * through shared checkers, with the range check first because the others index the arrays
 * directly. Separate tests cover the placed pieces of cones and cylinders, sphere texturing,
 * coarse cuts, the torus ratio, and ids that have no shape or lie out of range.
 */
#include "core/spatial/shape_mesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <tuple>
#include <vector>

namespace solvane {
namespace {

using Key = std::tuple<long, long, long>;

// Snaps a position to a grid of 1e-5, so 0.5 becomes 50000. expect_closed compares places rather
// than indices, because one corner can be several vertices with different normals: the cube has 24
// vertices for its 8 corners.
Key rounded(const ShapeMesh& m, std::uint32_t i) {
    auto q = [&](int axis) { return std::lround(m.positions[3 * i + axis] * 1e5); };
    return {q(0), q(1), q(2)};
}

Point3 at(const ShapeMesh& m, std::uint32_t i) {
    return {m.positions[3 * i], m.positions[3 * i + 1], m.positions[3 * i + 2]};
}

Point3 minus(const Point3& a, const Point3& b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}

void expect_indices_in_range(const ShapeMesh& m) {
    const std::size_t n = m.vertex_count();
    EXPECT_EQ(m.normals.size(), 3 * n);
    for (std::uint32_t i : m.triangles) EXPECT_LT(i, n);
    for (std::uint32_t i : m.lines) EXPECT_LT(i, n);
    EXPECT_EQ(m.triangles.size() % 3, 0u);
    EXPECT_EQ(m.lines.size() % 2, 0u);
}

// No two vertices carry the same attributes: every one is shared by all the corners it is.
void expect_vertices_shared(const ShapeMesh& m) {
    // A vertex is compared exactly, as 6 floats, or as 8 when there are texture coordinates. Two
    // vertices may share a place as long as a normal or texture value differs.
    std::set<std::vector<float>> seen;
    const bool uv = !m.uvs.empty();
    for (std::size_t i = 0; i < m.vertex_count(); ++i) {
        std::vector<float> v(m.positions.begin() + 3 * i, m.positions.begin() + 3 * i + 3);
        v.insert(v.end(), m.normals.begin() + 3 * i, m.normals.begin() + 3 * i + 3);
        if (uv) v.insert(v.end(), m.uvs.begin() + 2 * i, m.uvs.begin() + 2 * i + 2);
        EXPECT_TRUE(seen.insert(v).second) << "vertex " << i << " repeats an earlier one";
    }
}

// Each triangle turns counter-clockwise towards the side its corners' normals point to.
void expect_wound_outward(const ShapeMesh& m) {
    for (std::size_t t = 0; t < m.triangles.size(); t += 3) {
        const auto a = m.triangles[t], b = m.triangles[t + 1], c = m.triangles[t + 2];
        // With a = (0,0,0), b = (1,0,0) and c = (0,1,0) the cross product is (0,0,1); corner
        // normals pointing up sum to (0,0,3), and the dot product is 3. Swapping b and c makes it
        // -3. A triangle without area gives 0 and fails too, since the comparison is strict.
        const Point3 face = cross(minus(at(m, b), at(m, a)), minus(at(m, c), at(m, a)));
        Point3 normal{0, 0, 0};
        for (auto i : {a, b, c})
            for (int axis = 0; axis < 3; ++axis) normal[axis] += m.normals[3 * i + axis];
        EXPECT_GT(dot(face, normal), 0.0) << "triangle " << t / 3;
    }
}

// Every edge of a closed surface is crossed once each way.
void expect_closed(const ShapeMesh& m) {
    // Counts how often each directed edge occurs, keyed by its rounded end points, so that
    // triangles on both sides of a crease or seam still meet.
    std::map<std::pair<Key, Key>, int> directed;
    for (std::size_t t = 0; t < m.triangles.size(); t += 3)
        for (int e = 0; e < 3; ++e) {
            const Key from = rounded(m, m.triangles[t + e]);
            const Key to = rounded(m, m.triangles[t + (e + 1) % 3]);
            ++directed[{from, to}];
        }
    for (const auto& [edge, count] : directed) {
        const auto reverse = directed.find({edge.second, edge.first});
        // Fatal, because the next line dereferences the iterator. It ends this helper at the first
        // gap, while the calling test carries on.
        ASSERT_NE(reverse, directed.end()) << "an edge is crossed one way only";
        EXPECT_EQ(reverse->second, count);
    }
}

struct ShapeCase {
    const char* name;
    std::int64_t geo;
    // These counts are for the plain mesh. Triangles and lines count whole primitives, so the
    // index arrays are 3 and 2 times as long. The cylinder, for example, has 32 side vertices and
    // 17 for each of its two caps, 66 in all.
    std::size_t vertices;
    std::size_t triangles;
    std::size_t lines;
    bool closed;
};

class ShapeMeshTest : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(ShapeMeshTest, SharesVerticesWindsOutwardAndIndexesInRange) {
    const ShapeCase& c = GetParam();
    const ShapeMesh m = shape_mesh(c.geo);
    expect_indices_in_range(m);
    expect_vertices_shared(m);
    EXPECT_EQ(m.vertex_count(), c.vertices);
    EXPECT_EQ(m.triangles.size() / 3, c.triangles);
    EXPECT_EQ(m.lines.size() / 2, c.lines);
    EXPECT_EQ(m.closed, c.closed);
    EXPECT_TRUE(m.uvs.empty());
    expect_wound_outward(m);
    if (c.closed) expect_closed(m);

    // The textured counts are not compared with the table, since texturing may split vertices: the
    // sphere goes from 178 to 13 × 17 = 221.
    const ShapeMesh textured = shape_mesh(c.geo, TORUS_DEFAULT_RATIO, ShapeTexturing::Textured);
    expect_indices_in_range(textured);
    expect_vertices_shared(textured);
    expect_wound_outward(textured);
    // A non-zero line count marks a wire shape, which carries no texture coordinates even when
    // they are asked for. The others have two floats per vertex.
    EXPECT_EQ(textured.uvs.size(), c.lines > 0 ? 0 : 2 * textured.vertex_count());
}

// Plain spheres close their poles with fans over one apex vertex: 16 × 12 cuts give 2 poles
// and 11 rings of 16, where drawing them unshared sends 352 × 3 vertices.
INSTANTIATE_TEST_SUITE_P(
    Shapes, ShapeMeshTest,
    ::testing::Values(ShapeCase{"Sphere", GEO_SPHERE, 178, 352, 0, true},
                      ShapeCase{"Cube", GEO_CUBE, 24, 12, 0, true},
                      ShapeCase{"Cone", GEO_CONE, 16 + 16 + 17, 16 + 16, 0, true},
                      ShapeCase{"Cylinder", GEO_CYLINDER, 32 + 2 * 17, 32 + 2 * 16, 0, true},
                      ShapeCase{"Torus", GEO_TORUS, 25 * 17, 24 * 16 * 2, 0, true},
                      ShapeCase{"Tetrahedron", GEO_TETRA, 12, 4, 0, true},
                      ShapeCase{"Octahedron", GEO_OCTA, 24, 8, 0, true},
                      ShapeCase{"Icosahedron", GEO_ICOSA, 60, 20, 0, true},
                      ShapeCase{"Dodecahedron", GEO_DODECA, 60, 36, 0, true},
                      ShapeCase{"Grid", GEO_GRID, 8, 4, 0, false},
                      ShapeCase{"Cross", GEO_CROSS, 16, 8, 0, false},
                      ShapeCase{"CubeWire", GEO_CUBE_WIRE, 8, 0, 24, false},
                      ShapeCase{"SphereWire", GEO_SPHERE_WIRE, 178, 0, 11 * 16 + 16 * 12, false},
                      ShapeCase{"GridWire", GEO_GRID_WIRE, 36 - 4, 0, 18, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The cone and cylinder are a side and caps placed as the quadrics placed them; their mesh bakes
// the placements in: the base faces down at z = -1 and the top up at z = +1.
TEST(ShapeMesh, BodiesOfRevolutionArePlacedPieces) {
    struct Case {
        std::int64_t geo;
        std::vector<ShapePlacement> placements;
    };
    // The cylinder lists its side, its base and its top; the true flag goes with the base, the cap
    // that faces down.
    for (const Case& c : {Case{GEO_CONE, {{-1.0, false}, {-1.0, true}}},
                          Case{GEO_CYLINDER, {{-1.0, false}, {-1.0, true}, {1.0, false}}},
                          Case{GEO_CONE_WIRE, {{-1.0, false}}}, Case{GEO_SPHERE, {{0.0, false}}}}) {
        SCOPED_TRACE(c.geo);
        const std::vector<ShapePart> parts = shape_parts(c.geo);
        // Fatal, because the loop below indexes the expected placements by part number.
        ASSERT_EQ(parts.size(), c.placements.size());
        std::size_t triangles = 0;
        for (std::size_t i = 0; i < parts.size(); ++i) {
            EXPECT_EQ(parts[i].placement, c.placements[i]);
            triangles += parts[i].mesh.triangles.size();
        }
        // Both sides count indices, not triangles. Equality means that joining the parts neither
        // drops nor adds a triangle.
        EXPECT_EQ(shape_mesh(c.geo).triangles.size(), triangles);
    }
    const ShapeMesh cylinder = shape_mesh(GEO_CYLINDER);
    int down = 0, up = 0;
    for (std::size_t i = 0; i < cylinder.vertex_count(); ++i) {
        const float z = cylinder.positions[3 * i + 2], nz = cylinder.normals[3 * i + 2];
        EXPECT_NEAR(std::abs(z), 1.0f, 1e-6f);
        // A normal almost straight down or up identifies a cap vertex. The 32 remaining vertices
        // of the 66 belong to the side and are counted in neither total.
        if (nz < -0.999f) {
            ++down;
            EXPECT_NEAR(z, -1.0f, 1e-6f);
        }
        if (nz > 0.999f) {
            ++up;
            EXPECT_NEAR(z, 1.0f, 1e-6f);
        }
    }
    EXPECT_EQ(down, 17);  // the base's centre and rim
    EXPECT_EQ(up, 17);
}

TEST(ShapeMesh, TexturedSphereCutsItsPolesWithStrips) {
    const ShapeMesh m = shape_mesh(GEO_SPHERE, TORUS_DEFAULT_RATIO, ShapeTexturing::Textured);
    // 13 rings of 17 (the seam differs in u), less the quads' empty halves at the poles.
    EXPECT_EQ(m.vertex_count(), 13u * 17u);
    // That is 384 - 32 = 352, the same number of triangles as the plain sphere; texturing adds
    // vertices alone.
    EXPECT_EQ(m.triangles.size() / 3, 12u * 16u * 2u - 2u * 16u);
    for (std::size_t i = 0; i < m.vertex_count(); ++i) {
        EXPECT_GE(m.uvs[2 * i], 0.0f);
        EXPECT_LE(m.uvs[2 * i], 1.0f);
    }
}

TEST(ShapeMesh, CoarseCutsHaveFewerVertices) {
    // The expected counts below describe 2 poles and 4 rings of 8, so 34 vertices, and two fans of
    // 8 plus 3 bands of 8 quads, so 64 triangles against 352 at the default cut.
    const ShapeMesh coarse =
        shape_mesh(GEO_SPHERE, TORUS_DEFAULT_RATIO, ShapeTexturing::Plain, COARSE_SHAPE_CUT);
    EXPECT_EQ(coarse.vertex_count(), 2u + 4u * 8u);
    EXPECT_EQ(coarse.triangles.size() / 3, 2u * 8u + 3u * 8u * 2u);
    expect_wound_outward(coarse);
    expect_closed(coarse);
}

TEST(ShapeMesh, TorusFollowsItsRatioRoundedToHundredths) {
    const ShapeMesh thin = shape_mesh(GEO_TORUS, 0.1);
    // 0.1004 rounds to 0.10, so the positions must be identical and not merely close.
    const ShapeMesh same = shape_mesh(GEO_TORUS, 0.1004);
    const ShapeMesh thick = shape_mesh(GEO_TORUS, 0.4);
    EXPECT_EQ(thin.positions, same.positions);
    float reach_thin = 0, reach_thick = 0;
    // Starting at 2 and stepping by 3 visits the z values. The greatest z equals the ratio. One
    // loop reads both meshes, so it relies on the ratio leaving the number of vertices unchanged.
    for (std::size_t i = 2; i < thin.positions.size(); i += 3) {
        reach_thin = std::max(reach_thin, thin.positions[i]);
        reach_thick = std::max(reach_thick, thick.positions[i]);
    }
    EXPECT_FLOAT_EQ(reach_thin, 0.1f);
    EXPECT_FLOAT_EQ(reach_thick, 0.4f);
}

TEST(ShapeMesh, ShapelessIdsAreEmptyAndUnknownIdsAreSpheres) {
    for (std::int64_t id : {GEO_POINT, GEO_MESH, GEO_LINE, GEO_LINE_PRISM}) {
        SCOPED_TRACE(id);
        const ShapeMesh m = shape_mesh(id);
        EXPECT_TRUE(m.positions.empty());
        EXPECT_TRUE(m.triangles.empty());
        EXPECT_TRUE(m.lines.empty());
    }
    const ShapeMesh sphere = shape_mesh(GEO_SPHERE);
    // Tries one id below the range, the first one past its end and one far beyond. The explicit
    // types give the braced list a single element type.
    for (std::int64_t id : {std::int64_t{-1}, std::int64_t{GEO_COUNT}, std::int64_t{1000}}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(shape_mesh(id).triangles, sphere.triangles);
    }
}

// Bodies of revolution span z = -1..1 at radius 1, the pin stands 1.1 high and the cross's bars
// reach past the unit circle; the rest lie in the unit ball.
TEST(ShapeMesh, EveryShapeLiesWithinItsReach) {
    for (std::int64_t id = 0; id < GEO_COUNT; ++id) {
        SCOPED_TRACE(id);
        const bool body =
            id == GEO_CONE || id == GEO_CONE_WIRE || id == GEO_CYLINDER || id == GEO_CYLINDER_WIRE;
        const bool pin = id == GEO_PIN || id == GEO_PIN_WIRE;
        // The rim of a body has radius 1 at z = ±1, so it lies sqrt(1 + 1) ≈ 1.414 from the
        // centre. A cross bar's corner is 1 along and half a bar's width across. The added 1e-6
        // absorbs float rounding.
        const double reach = (body              ? std::sqrt(2.0)
                              : pin             ? PIN_TOP
                              : id == GEO_CROSS ? std::hypot(1.0, CROSS_HALF_WIDTH)
                                                : 1.0) +
                             1e-6;
        const ShapeMesh m = shape_mesh(id);
        // Ids without a shape have no vertices, so they pass without entering this loop.
        for (std::size_t i = 0; i < m.vertex_count(); ++i) {
            const Point3 p = at(m, static_cast<std::uint32_t>(i));
            EXPECT_LE(std::sqrt(dot(p, p)), reach);
        }
    }
}

}  // namespace
}  // namespace solvane
