/*
 * Verifies the shape data behind the glyphs by geometric properties more than by stored
 * coordinates. The regular solids share one parameterised test for size, closure and winding, and
 * single tests then fix details such as face order, texture coordinates, the key for a torus ratio
 * and the profile of the pin. Shapes are held to the unit sphere or circle, so a scale means the
 * same for each shape tested.
 */
#include "core/spatial/geometry_data.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <utility>

#include "core/records/node.h"

namespace solvane {
namespace {

// The shape is held as a function, so registering the cases builds no solid; that happens when a
// test calls it. Corners are counted per face and must be the same for each face of the solid.
struct SolidCase {
    const char* name;
    const Polyhedron& (*shape)();
    std::size_t vertices;
    std::size_t faces;
    std::size_t corners;
};

class SolidTest : public ::testing::TestWithParam<SolidCase> {};

TEST_P(SolidTest, FacesCloseTheSurfaceOutwardOnTheUnitSphere) {
    const SolidCase& c = GetParam();
    const Polyhedron& shape = c.shape();
    ASSERT_EQ(shape.vertices.size(), c.vertices);
    ASSERT_EQ(shape.faces.size(), c.faces);

    for (const Point3& v : shape.vertices) EXPECT_NEAR(std::sqrt(dot(v, v)), 1.0, 1e-12);

    // Every directed edge appears once and its reverse once: the surface is closed and
    // consistently wound.
    std::map<std::pair<int, int>, int> directed;
    for (const auto& face : shape.faces) {
        ASSERT_EQ(face.size(), c.corners);
        Point3 centre{0, 0, 0};
        for (int v : face)
            for (int a = 0; a < 3; ++a) centre[a] += shape.vertices[v][a];
        // The sum of the corners is not divided by their number, because only the sign of the
        // product matters: positive means the normal points away from the origin.
        EXPECT_GT(dot(face_normal(shape, face), centre), 0.0);
        // The modulo joins the last corner back to the first, so the closing edge is counted too.
        for (std::size_t i = 0; i < face.size(); ++i)
            ++directed[{face[i], face[(i + 1) % face.size()]}];
    }
    // A face wound the wrong way would repeat a neighbour's directed edge, and a missing face
    // would leave edges without a reverse. A tetrahedron has 4 * 3 = 12 directed edges, which are
    // 6 edges seen from both sides.
    for (const auto& [edge, count] : directed) {
        EXPECT_EQ(count, 1);
        EXPECT_EQ(directed.count({edge.second, edge.first}), 1u);
    }
}

// The last argument turns each case name into part of the test name, so names must be unique and
// use only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Polyhedra, SolidTest,
                         ::testing::Values(SolidCase{"tetra", &tetrahedron, 4, 4, 3},
                                           SolidCase{"octa", &octahedron, 6, 8, 3},
                                           SolidCase{"icosa", &icosahedron, 12, 20, 3},
                                           SolidCase{"dodeca", &dodecahedron, 20, 12, 5}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GeometryData, TriangleSearchFindsFacesInIndexOrder) {
    const auto& faces = octahedron().faces;
    EXPECT_EQ(faces[0], (std::vector<int>{0, 2, 4}));
    EXPECT_EQ(faces[1], (std::vector<int>{0, 5, 2}));  // (0, 2, 5) turned outward
    EXPECT_EQ(icosahedron().faces[0], (std::vector<int>{0, 1, 8}));
}

TEST(GeometryData, TetrahedronKeepsItsApexOnZAndGivenFaceOrder) {
    const Polyhedron& t = tetrahedron();
    EXPECT_EQ(t.vertices[0], (Point3{0, 0, 1}));
    // With the apex at z = 1 the other corners lie at z = -1/3, and sqrt(1 - 1/9) is 0.942809.
    EXPECT_NEAR(t.vertices[1][0], 0.942809, 1e-6);
    EXPECT_EQ(t.faces[0][0], 0);
    EXPECT_EQ(t.faces[3][0], 1);
}

TEST(GeometryData, PentagonSearchStartsFromTheNearestVertex) {
    // The first direction is icosahedron vertex 0, (0, 1, phi)/n: the nearest dodecahedron
    // corner to it heads the first face.
    const auto& face = dodecahedron().faces[0];
    const Point3 f = icosahedron().vertices[0];
    // Starts below -1, the lowest product two unit vectors can have.
    double best = -2.0;
    for (const Point3& v : dodecahedron().vertices) best = std::max(best, dot(v, f));
    bool contains_best = false;
    // Compares closeness rather than an index, so a corner that ties for nearest counts as well.
    for (int v : face) contains_best |= std::abs(dot(dodecahedron().vertices[v], f) - best) < 1e-12;
    EXPECT_TRUE(contains_best);
}

TEST(GeometryData, NormalizingANullVectorPointsUp) {
    EXPECT_EQ(normalized({0, 0, 0}), (Point3{0, 1, 0}));
    // The null vector maps to the middle of the texture on its own rule. Going through the upward
    // fallback would give 1 for the second coordinate, as (0, 1, 0) does below.
    EXPECT_EQ(spherical_uv({0, 0, 0}), (Point2{0.5, 0.5}));
    const Point2 uv = spherical_uv({0, 0, 2});
    EXPECT_DOUBLE_EQ(uv[0], 0.5);
    EXPECT_DOUBLE_EQ(uv[1], 0.5);
    EXPECT_DOUBLE_EQ(spherical_uv({0, 1, 0})[1], 1.0);
}

TEST(GeometryData, CubeIsInscribedInTheUnitSphere) {
    for (const Point3& c : cube_corners()) EXPECT_NEAR(std::sqrt(dot(c, c)), 1.0, 1e-12);
    EXPECT_EQ(cube_corners()[0], (Point3{CUBE_HALF_EXTENT, CUBE_HALF_EXTENT, CUBE_HALF_EXTENT}));
    // Each listed corner must lie on the plane of its face, which ties the corner lists to the
    // normals. The order of corners within a face is not checked here.
    for (const CubeFace& face : cube_faces())
        for (int corner : face.corners)
            EXPECT_NEAR(dot(cube_corners()[corner], face.normal), CUBE_HALF_EXTENT, 1e-12);
}

TEST(GeometryData, TorusRatioKeys) {
    struct Case {
        double ratio;
        int key;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The key is the ratio in rounded hundredths, held between 0 and 1000: 0.144 gives 14, 0.146
    // gives 15, and 50.0 would be 5000 but stops at 1000. NaN and both infinities take 14 instead,
    // so infinity does not behave like the very large 1e300.
    for (const Case& c :
         {Case{0.136, 14}, Case{0.144, 14}, Case{0.146, 15}, Case{0.14, 14}, Case{nan, 14},
          Case{inf, 14}, Case{-inf, 14}, Case{50.0, 1000}, Case{-3.0, 0}, Case{1e300, 1000}}) {
        SCOPED_TRACE(c.ratio);
        EXPECT_EQ(torus_ratio_key(c.ratio), c.key);
    }
    EXPECT_DOUBLE_EQ(torus_ratio_of_key(14), 0.14);
}

TEST(GeometryData, TorusOuterEdgeLiesOnTheUnitCircle) {
    const auto [major, minor] = torus_radii(0.14);
    // At both angles zero the point lies at major + minor along x, and the two radii add up to 1.
    const SurfacePoint p = torus_point(major, minor, 0.0, 0.0);
    EXPECT_NEAR(p.position[0], 1.0, 1e-12);
    EXPECT_EQ(p.normal, (Point3{1, 0, 0}));
}

TEST(GeometryData, PinProfileRunsFromApexToDomeTop) {
    const auto& bands = pin_bands();
    ASSERT_EQ(bands.size(), 5u);
    // The side widens by a tenth of its height, so its normal is (1, -0.1) scaled to unit length,
    // tilted slightly downward.
    EXPECT_NEAR(bands[0].lower.normal_radial, 0.995037, 1e-6);
    EXPECT_NEAR(bands[0].lower.normal_z, -0.099504, 1e-6);
    EXPECT_EQ(bands[1].lower.normal_radial, 1.0);  // the crease: rim again with the dome normal
    EXPECT_NEAR(bands[4].upper.z, PIN_TOP, 1e-12);
    EXPECT_NEAR(bands[4].upper.radius, 0.0, 1e-12);
    // Five bands stacked end to end have six boundary points; the rim appears once here although
    // two bands meet there with different normals.
    EXPECT_EQ(pin_outline().size(), 6u);
}

TEST(GeometryData, MarkersStayWithinTheUnitCircle) {
    const auto star = star_outline();
    // Outer tips and inner notches alternate, five of each, starting with the tip at the top.
    ASSERT_EQ(star.size(), 10u);
    EXPECT_NEAR(star[0][0], 0.0, 1e-12);
    EXPECT_NEAR(star[0][1], 1.0, 1e-12);
    EXPECT_NEAR(std::hypot(star[1][0], star[1][1]), STAR_INNER_RADIUS, 1e-12);
    EXPECT_EQ(circle_outline().size(), 24u);
    EXPECT_EQ(cross_bars()[0][0], (Point2{-1.0, -0.3}));
    EXPECT_EQ(marker_uv({0.0, 0.0}), (Point2{0.5, 0.5}));
}

TEST(GeometryData, InnerRadiiOfTheRegularSolids) {
    // Inradius over circumradius of each regular solid.
    const double icosa = std::sqrt(3.0) / 12.0 * (3.0 + std::sqrt(5.0)) /
                         (std::sqrt(10.0 + 2.0 * std::sqrt(5.0)) / 4.0);
    const double dodeca = std::sqrt(250.0 + 110.0 * std::sqrt(5.0)) / 20.0 /
                          (std::sqrt(3.0) * (1.0 + std::sqrt(5.0)) / 4.0);
    // The expected values come from closed formulas, independent of the vertex tables. For the
    // cube, 1 / sqrt(3) is also the half extent, since a corner (h, h, h) at distance 1 needs 3h²
    // = 1.
    const struct {
        std::int64_t geo;
        double inner;
    } cases[] = {
        {GEO_SPHERE, 1.0},
        {GEO_CUBE, 1.0 / std::sqrt(3.0)},
        {GEO_TETRA, 1.0 / 3.0},
        {GEO_OCTA, 1.0 / std::sqrt(3.0)},
        {GEO_ICOSA, icosa},
        {GEO_DODECA, dodeca},
        {GEO_CONE, 1.0 / std::sqrt(5.0)},
        // Hollow at the centre, flat, or lines: nothing is sure to be covered.
        {GEO_TORUS, 0.0},
        {GEO_CIRCLE, 0.0},
        {GEO_SPHERE_WIRE, 0.0},
        {GEO_POINT, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(GEO_LABELS[c.geo]);
        EXPECT_NEAR(shape_inner_radius(c.geo), c.inner, 1e-9);
    }
}

}  // namespace
}  // namespace solvane
