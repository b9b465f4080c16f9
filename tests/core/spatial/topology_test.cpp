/*
 * Checks how a child's stored translate becomes a place and an orientation relative to its parent.
 * placement_offset gives the position on the parent's topology, scale_linear_axes and
 * linear_placement_axes settle which coordinates are distances that topo_scale applies to,
 * child_base_rotation turns the child to suit the surface, and local_rotation_matrix covers its
 * own angles. A null parent stands for a root, and angles are in degrees. The tables hold the
 * parent as an optional so that one loop serves both roots and children.
 */
#include "core/spatial/topology.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace solvane {
namespace {

// Results pass through sines and cosines, so a coordinate meant to be zero may come out as a tiny
// remainder.
constexpr double TOLERANCE = 1e-12;

// isApprox compares relative to the length of the vectors, so a remainder of 1e-16 against an
// expected zero vector would fail. The second test, on the largest absolute difference, accepts
// that case.
void expect_near(const Vec3& actual, const Vec3& expected, double tolerance = TOLERANCE) {
    EXPECT_TRUE(actual.isApprox(expected, tolerance) ||
                (actual - expected).cwiseAbs().maxCoeff() <= tolerance)
        << "actual   " << actual.transpose() << "\nexpected " << expected.transpose();
}

// An absolute bound is enough here, since the entries of a rotation matrix never exceed 1 in size.
void expect_near(const Mat3& actual, const Mat3& expected) {
    EXPECT_LE((actual - expected).cwiseAbs().maxCoeff(), TOLERANCE) << "actual\n"
                                                                    << actual << "\nexpected\n"
                                                                    << expected;
}

// The defaults matter to the tables below: with ratio 0.1 the torus tube has radius 0.1, and
// topo_scale 1 leaves distances as they are.
Node parent_with(std::int64_t topo, double ratio = 0.1, double topo_scale = 1.0) {
    return Node{.type = NODE_TYPE_GLYPH, .topo = topo, .ratio = ratio, .topo_scale = topo_scale};
}

// The cube topology is set on purpose: a flat grid places its children in plain coordinates
// whatever its topo says.
Node flat_grid() {
    return Node{.type = NODE_TYPE_GRID, .geometry = GEO_GRID, .topo = TOPO_CUBE};
}
// Likewise carries a rod topology that must have no effect; the sphere geometry decides.
Node globe_grid() {
    return Node{.type = NODE_TYPE_GRID, .geometry = GEO_SPHERE, .topo = TOPO_ROD};
}

TEST(PlacementOffset, EveryTopologyAtKnownPoints) {
    struct Case {
        const char* name;
        std::optional<Node> parent;
        Vec3 translate;
        std::int64_t subspace;
        Vec3 expected;
    };
    // Base scale is 1 throughout. On sphere, cylinder and cube faces the third coordinate is
    // measured from the surface, so altitude 2 on the sphere gives 3, while the point, zsphere,
    // zcylinder and zcube cases count from the centre or axis. The torus ring has radius 1 - 0.1 =
    // 0.9, so its inner side lies at 0.9 - 0.1 = 0.8. Cube subspaces are clamped to 0..5, which
    // turns 9 into 5 (-Z) and -2 into 0 (+X).
    const Case cases[] = {
        {"root keeps world coordinates", std::nullopt, {4, -5, 6}, 0, {4, -5, 6}},
        {"none is cartesian", parent_with(TOPO_NONE), {1, 2, 3}, 0, {1, 2, 3}},
        {"unknown id is cartesian", parent_with(99), {1, 2, 3}, 0, {1, 2, 3}},
        {"negative id is cartesian", parent_with(-1), {1, 2, 3}, 0, {1, 2, 3}},
        {"sphere origin", parent_with(TOPO_SPHERE), {0, 0, 0}, 0, {1, 0, 0}},
        {"sphere longitude 90", parent_with(TOPO_SPHERE), {90, 0, 0}, 0, {0, 1, 0}},
        {"sphere latitude 90", parent_with(TOPO_SPHERE), {0, 90, 0}, 0, {0, 0, 1}},
        {"sphere altitude", parent_with(TOPO_SPHERE), {0, 0, 2}, 0, {3, 0, 0}},
        {"point measures from the centre", parent_with(TOPO_POINT), {0, 0, 2}, 0, {2, 0, 0}},
        {"zsphere measures from the centre", parent_with(TOPO_ZSPHERE), {90, 0, 2}, 0, {0, 2, 0}},
        {"cube +Z face", parent_with(TOPO_CUBE), {0.5, 0.25, 0}, 4, {0.5, 0.25, 1}},
        {"cube subspace 9 is -Z", parent_with(TOPO_CUBE), {0.5, 0.25, 0}, 9, {0.5, -0.25, -1}},
        {"cube subspace -2 is +X", parent_with(TOPO_CUBE), {0.5, 0.25, 0}, -2, {1, 0.5, 0.25}},
        {"cube -X face", parent_with(TOPO_CUBE), {0.5, 0.25, 1}, 1, {-2, -0.5, 0.25}},
        {"cube +Y face", parent_with(TOPO_CUBE), {0.5, 0.25, 0}, 2, {-0.5, 1, 0.25}},
        {"cube -Y face", parent_with(TOPO_CUBE), {0.5, 0.25, 0}, 3, {0.5, -1, 0.25}},
        {"zcube centre", parent_with(TOPO_ZCUBE), {0.5, 0.25, 0}, 4, {0.5, 0.25, 0}},
        {"torus origin", parent_with(TOPO_TORUS), {0, 0, 0}, 0, {1, 0, 0}},
        {"torus inner side", parent_with(TOPO_TORUS), {0, 180, 0}, 0, {0.8, 0, 0}},
        {"torus top of tube", parent_with(TOPO_TORUS), {90, 90, 0}, 0, {0, 0.9, 0.1}},
        {"ztorus on the ring", parent_with(TOPO_ZTORUS), {0, 0, 0}, 0, {0.9, 0, 0}},
        {"cylinder surface", parent_with(TOPO_CYLINDER), {90, 2, 0}, 0, {0, 1, 2}},
        {"cylinder off surface", parent_with(TOPO_CYLINDER), {0, 0, 1}, 0, {2, 0, 0}},
        {"zcylinder radius zero", parent_with(TOPO_ZCYLINDER), {90, 2, 3}, 0, {0, 3, 2}},
        {"zrod like zcylinder", parent_with(TOPO_ZROD), {180, -1, 2}, 0, {-2, 0, -1}},
        {"pin", parent_with(TOPO_PIN), {1, 2, 3}, 0, {2, 3, 2}},
        {"rod top", parent_with(TOPO_ROD), {180, 0, 0}, 0, {0, 0, 10}},
        {"rod middle", parent_with(TOPO_ROD), {90, 90, 2}, 0, {0, 2, 5}},
        {"spiral one turn climbs base", parent_with(TOPO_SPIRAL), {360, 0.5, 0}, 0, {1, 0, 1.5}},
        {"plane", parent_with(TOPO_PLANE), {1, 2, 3}, 0, {1, 2, 3}},
        {"surface", parent_with(TOPO_SURFACE), {1, 2, 3}, 0, {1, 2, 3}},
        {"flat grid with default extents", flat_grid(), {12, -7, 3}, 0, {12, -7, 3}},
        {"globe grid", globe_grid(), {0, 0, 0}, 0, {GRID_GLOBE_RADIUS, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Points into the optional held by the case, or is null for a root.
        const Node* parent = c.parent ? &*c.parent : nullptr;
        expect_near(placement_offset(parent, c.translate.x(), c.translate.y(), c.translate.z(), 1.0,
                                     c.subspace),
                    c.expected);
    }
}

TEST(PlacementOffset, BaseScaleIsTheParentRadius) {
    const Node sphere = parent_with(TOPO_SPHERE);
    // Only the radius takes the base scale, not the altitude: 3 + 1 = 4, not 6.
    expect_near(placement_offset(&sphere, 0, 0, 1, 3.0, 0), {4, 0, 0});
    const Node rod = parent_with(TOPO_ROD);
    // The length of the rod does grow with it, from 10 at base scale 1 to 30.
    expect_near(placement_offset(&rod, 180, 0, 0, 3.0, 0), {0, 0, 30});
}

TEST(PlacementOffset, FlatGridMeasuresFromItsCentre) {
    Node grid = flat_grid();
    grid.topo_scale = 0.5;  // a grid ignores it
    // The extents are x from 0 to 20 and y from 40 to 50, so the centre is (10, 45) and the corner
    // (20, 50) lies at (10, 5) from it. The base scale of 3 plays no part either, or that 10 would
    // be 30.
    set_grid_extents(grid, 0, 20, 40, 50);
    expect_near(placement_offset(&grid, 10, 45, 2, 3.0, 0), {0, 0, 2});
    expect_near(placement_offset(&grid, 20, 50, 0, 3.0, 0), {10, 5, 0});
}

TEST(ScaleLinearAxes, OnlyDistancesAreScaled) {
    struct Case {
        const char* name;
        std::optional<Node> parent;
        Vec3 expected;
    };
    // The scale constant works out as 1/180 here: 180 becomes 1, 90 becomes 0.5 and 18 becomes
    // 0.1. Coordinates that are angles on the given topology keep their value.
    const Case cases[] = {
        {"cube scales all three", parent_with(TOPO_CUBE, 0.1, TOPO_SCALE_ORTAVO), {1, 0.5, 0.1}},
        {"sphere scales altitude only",
         parent_with(TOPO_SPHERE, 0.1, TOPO_SCALE_ORTAVO),
         {180, 90, 0.1}},
        {"cylinder keeps its angle",
         parent_with(TOPO_CYLINDER, 0.1, TOPO_SCALE_ORTAVO),
         {180, 0.5, 0.1}},
        {"grid ignores topo_scale",
         [] {
             Node grid = flat_grid();
             grid.topo_scale = TOPO_SCALE_ORTAVO;
             return grid;
         }(),
         {180, 90, 18}},
        {"root is unchanged", std::nullopt, {180, 90, 18}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Node* parent = c.parent ? &*c.parent : nullptr;
        expect_near(scale_linear_axes(parent, 180, 90, 18), c.expected);
    }
}

TEST(ScaleLinearAxes, TopoScaleReachesTheCubeOffset) {
    const Node cube = parent_with(TOPO_CUBE, 0.1, TOPO_SCALE_ORTAVO);
    // placement_offset applies topo_scale itself, so it must be given the stored translate;
    // scaling beforehand would apply it twice. On the +Z face the third coordinate is 1 + 0.1.
    expect_near(placement_offset(&cube, 180, 90, 18, 1.0, 4), {1, 0.5, 1.1});
}

TEST(LinearPlacementAxes, FollowTheTopologyTable) {
    const Node cylinder = parent_with(TOPO_CYLINDER);
    EXPECT_EQ(linear_placement_axes(&cylinder), (AxisFlags{false, true, true}));
    // TOPO_COUNT is not a topology of its own, and an id outside the table is treated as
    // cartesian, with three linear axes.
    const Node unknown = parent_with(TOPO_COUNT);
    EXPECT_EQ(linear_placement_axes(&unknown), (AxisFlags{true, true, true}));
    const Node grid = flat_grid();
    // All false although its topo is the cube, because topo_scale does not apply to a grid.
    EXPECT_EQ(linear_placement_axes(&grid), (AxisFlags{false, false, false}));
    EXPECT_EQ(linear_placement_axes(nullptr), (AxisFlags{false, false, false}));
}

TEST(LocalRotationMatrix, BothConventions) {
    Mat3 minus_90_about_z;
    // Eigen fills the matrix row by row, so this one takes +X to -Y and +Y to +X.
    minus_90_about_z << 0, 1, 0, -1, 0, 0, 0, 0, 1;
    Mat3 plus_90_about_y;
    plus_90_about_y << 0, 0, 1, 0, 1, 0, -1, 0, 0;
    expect_near(local_rotation_matrix(0, 90, 0, ROTATION_MODE_HEADING_TILT_ROLL), minus_90_about_z);
    // Heading, tilt, roll is the convention when no mode is given, and an unknown mode such as 7
    // falls back to it too.
    expect_near(local_rotation_matrix(0, 90, 0), minus_90_about_z);
    expect_near(local_rotation_matrix(0, 90, 0, 7), minus_90_about_z);
    expect_near(local_rotation_matrix(0, 90, 0, ROTATION_MODE_EULER_XYZ), plus_90_about_y);
}

// Where known vectors end up pins down the order of composition of each convention.
TEST(LocalRotationMatrix, OrderOfComposition) {
    struct Case {
        const char* name;
        Vec3 angles;
        std::int64_t mode;
        Vec3 from, to;
    };
    // Each pair of turns is chosen so that the other order gives another answer. In the second
    // case the y turn acts on the vector first and takes +Z to +X, which the x turn leaves alone;
    // the other way round it would end at -Y. In the heading case tilt takes +Z to +Y and heading
    // takes that to +X; heading first would end at +Y.
    const Case cases[] = {
        {"euler x turns +Y onto +Z", {90, 0, 0}, ROTATION_MODE_EULER_XYZ, {0, 1, 0}, {0, 0, 1}},
        {"euler x then y", {90, 90, 0}, ROTATION_MODE_EULER_XYZ, {0, 0, 1}, {1, 0, 0}},
        {"tilt turns +Y onto -Z",
         {90, 0, 0},
         ROTATION_MODE_HEADING_TILT_ROLL,
         {0, 1, 0},
         {0, 0, -1}},
        {"heading after tilt", {90, 90, 0}, ROTATION_MODE_HEADING_TILT_ROLL, {0, 0, 1}, {1, 0, 0}},
        {"roll about -Z", {0, 0, 90}, ROTATION_MODE_HEADING_TILT_ROLL, {1, 0, 0}, {0, -1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Vec3& a = c.angles;
        // The matrix multiplies a column vector, so the rightmost factor within it acts first.
        expect_near(local_rotation_matrix(a.x(), a.y(), a.z(), c.mode) * c.from, c.to);
    }
}

// The base rotation turns the child's +Z onto the outward normal at its placement.
TEST(ChildBaseRotation, FacesOutward) {
    const double diagonal = std::sqrt(0.5);
    struct Case {
        const char* name;
        Node parent;
        double tx, ty;
        std::int64_t subspace;
        Vec3 outward;
    };
    // A point on the unit sphere is also the normal there, so kml_offset with altitude 0 and
    // radius 1 supplies the expected direction. On a torus the normal points away from the tube's
    // centre line: sideways at tube angle 0, straight up at 90. Subspace 7 is clamped to 5.
    const Case cases[] = {
        {"sphere", parent_with(TOPO_SPHERE), 30, 40, 0, kml_offset(30, 40, 0, 1)},
        {"point", parent_with(TOPO_POINT), -120, -10, 0, kml_offset(-120, -10, 0, 1)},
        {"torus outer side", parent_with(TOPO_TORUS), 45, 0, 0, {diagonal, diagonal, 0}},
        {"ztorus top of tube", parent_with(TOPO_ZTORUS), 45, 90, 0, {0, 0, 1}},
        {"globe grid", globe_grid(), 30, 40, 0, kml_offset(30, 40, 0, 1)},
        {"cube +X", parent_with(TOPO_CUBE), 0, 0, 0, {1, 0, 0}},
        {"cube -X", parent_with(TOPO_CUBE), 0, 0, 1, {-1, 0, 0}},
        {"cube +Y", parent_with(TOPO_CUBE), 0, 0, 2, {0, 1, 0}},
        {"cube -Y", parent_with(TOPO_CUBE), 0, 0, 3, {0, -1, 0}},
        {"cube +Z", parent_with(TOPO_CUBE), 0, 0, 4, {0, 0, 1}},
        {"cube -Z", parent_with(TOPO_CUBE), 0, 0, 5, {0, 0, -1}},
        {"cube subspace 7 is -Z", parent_with(TOPO_CUBE), 0, 0, 7, {0, 0, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Mat3 base = child_base_rotation(&c.parent, c.tx, c.ty, c.subspace);
        // Only the image of +Z is checked, so a change in how the child is spun about that normal
        // would not show up here.
        expect_near(base * Vec3::UnitZ(), c.outward);
    }
}

TEST(ChildBaseRotation, IdentityWhereNothingFacesOutward) {
    // Their surface counterparts do turn the child: the sphere and the cube face outward, while
    // zsphere and zcube leave it as it is. The flat grid carries a cube topology, which is ignored
    // here as well.
    const std::optional<Node> parents[] = {std::nullopt,
                                           parent_with(TOPO_NONE),
                                           parent_with(TOPO_ZCUBE),
                                           parent_with(TOPO_ZSPHERE),
                                           parent_with(TOPO_PIN),
                                           flat_grid()};
    for (const auto& parent : parents) {
        SCOPED_TRACE(parent ? parent->topo : -1);
        // Non-zero angles and subspace 2 are passed so that the identity cannot come from zero
        // input.
        expect_near(child_base_rotation(parent ? &*parent : nullptr, 30, 40, 2), Mat3::Identity());
    }
}

TEST(ChildBaseRotation, AxialTopologiesTurnAboutTheirAxis) {
    const Node rod = parent_with(TOPO_ROD);
    // On a rod the angle about the axis is the second coordinate, while the four topologies below
    // take the first. Different values, 90 and 30, tell the two apart.
    expect_near(child_base_rotation(&rod, 90, 30, 0), rotation_z(30));
    for (std::int64_t topo : {TOPO_ZROD, TOPO_CYLINDER, TOPO_ZCYLINDER, TOPO_SPIRAL}) {
        // The labels are indexed by topology id, so a failure names the topology.
        SCOPED_TRACE(TOPO_LABELS[topo]);
        const Node parent = parent_with(topo);
        expect_near(child_base_rotation(&parent, 90, 30, 0), rotation_z(90));
    }
}

TEST(ChildBaseRotation, UsesUnscaledTranslate) {
    // topo_scale moves children but never turns them.
    const Node scaled = parent_with(TOPO_SPHERE, 0.1, 0.01);
    // If the angles were scaled by 0.01, 30 and 40 would shrink to 0.3 and 0.4 and the two
    // rotations would clearly differ.
    const Node plain = parent_with(TOPO_SPHERE);
    expect_near(child_base_rotation(&scaled, 30, 40, 0), child_base_rotation(&plain, 30, 40, 0));
}

}  // namespace
}  // namespace solvane
