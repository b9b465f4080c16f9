#include "core/editing/gizmo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "support/test_nodes.h"

namespace solvane {
namespace {

constexpr double TOLERANCE = 1e-6;

void expect_near(const Vec3& actual, const Vec3& expected) {
    EXPECT_LE((actual - expected).cwiseAbs().maxCoeff(), TOLERANCE)
        << "actual   " << actual.transpose() << "\nexpected " << expected.transpose();
}

TEST(Gizmo, HandlesKeepTheirSizeOnScreen) {
    // 10 units from the eye in a 950-pixel view: 10 × 2 tan(22.5°) / 950 × 95.
    EXPECT_NEAR(handle_world_length(Vec3::Zero(), Vec3(0, 0, 10), HANDLE_PX, 45.0, 950), 0.8284,
                1e-4);
    EXPECT_EQ(handle_world_length(Vec3::Zero(), Vec3(0, 0, 10), HANDLE_PX, 45.0, 0), 1.0);
    EXPECT_GT(handle_world_length(Vec3::Zero(), Vec3::Zero(), HANDLE_PX, 45.0, 950), 0.0);
}

TEST(Gizmo, RotateAxesFollowTheConvention) {
    Node node = *test::make_node(1, 0);
    node.rotation_mode = ROTATION_MODE_EULER_XYZ;
    node.rotate_x = 30;
    node.rotate_y = 20;
    const Mat3 r0 = local_rotation_matrix(30, 20, 0, ROTATION_MODE_EULER_XYZ);
    // A root: its child_local is its own rotation. Euler XYZ spins about X, Rx·Y and Rx·Ry·Z.
    const Mat3 axes = rotation_axes(node, Mat3::Identity(), r0);
    expect_near(axes.col(0), Vec3::UnitX());
    expect_near(axes.col(1), rotation_x(30) * Vec3::UnitY());
    expect_near(axes.col(2), rotation_x(30) * rotation_y(20) * Vec3::UnitZ());

    // Heading/Tilt/Roll without tilt: heading and roll spin about the same axis (gimbal lock),
    // both the negative Z of Rz(-ry)·Rx(-rx)·Rz(-rz).
    node.rotation_mode = ROTATION_MODE_HEADING_TILT_ROLL;
    node.rotate_x = 0;
    node.rotate_y = 40;
    const Mat3 htr = local_rotation_matrix(0, 40, 0, ROTATION_MODE_HEADING_TILT_ROLL);
    const Mat3 locked = rotation_axes(node, Mat3::Identity(), htr);
    expect_near(locked.col(1), -Vec3::UnitZ());
    expect_near(locked.col(2), -Vec3::UnitZ());
    const auto rings = handle_points(GizmoMode::Rotate, Vec3::Zero(), locked, 1.0);
    for (std::size_t k = 0; k < rings[1].size(); ++k) expect_near(rings[1][k], rings[2][k]);
}

TEST(Gizmo, TranslateHandlesFollowTheParentsPlacement) {
    // A root's translate is its world position.
    const Node root = *test::make_node(1, 0, {3, 4, 5});
    EXPECT_TRUE(translate_gradient(nullptr, root, 1.0, std::nullopt).isApprox(Mat3::Identity()));

    struct Case {
        const char* name;
        std::int64_t topo;
    };
    for (const Case& c :
         {Case{"sphere", TOPO_SPHERE}, Case{"torus", TOPO_TORUS}, Case{"plane", TOPO_PLANE}}) {
        SCOPED_TRACE(c.name);
        Node parent = *test::make_node(1, 0);
        parent.topo = c.topo;
        const Node child = *test::make_node(2, 1, {30, 20, 0});
        const Mat3 gradient = translate_gradient(&parent, child, 1.0, std::nullopt);
        // Each column is the motion of one field: a small step of it moves the child that way.
        for (int i = 0; i < 3; ++i) {
            Vec3 t{30, 20, 0};
            t[i] += 1e-4;
            const Vec3 moved = placement_offset(&parent, t.x(), t.y(), t.z(), 1.0, 0) -
                               placement_offset(&parent, 30, 20, 0, 1.0, 0);
            EXPECT_LE((moved / 1e-4 - gradient.col(i)).norm(), 1e-3 * gradient.col(i).norm() + 1e-6)
                << i;
        }
        // A rotated parent turns them with it.
        const Mat3 turned = rotation_z(90);
        EXPECT_TRUE(translate_gradient(&parent, child, 1.0, turned).isApprox(turned * gradient));
    }
}

TEST(Gizmo, HandleGeometry) {
    const Mat3 axes = Vec3(2, 0.5, 1).asDiagonal();
    const auto shafts = handle_points(GizmoMode::Move, Vec3(1, 1, 1), axes, 2.0);
    ASSERT_EQ(shafts[0].size(), 2u);
    expect_near(shafts[0][0], Vec3(1 + 2 * SHAFT_START, 1, 1));
    expect_near(shafts[0][1], Vec3(3, 1, 1));

    const auto rings = handle_points(GizmoMode::Rotate, Vec3::Zero(), axes, 2.0);
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(rings[i].size(), static_cast<std::size_t>(RING_SEGMENTS + 1));
        expect_near(rings[i].front(), rings[i].back());
        for (const Vec3& p : rings[i]) {
            EXPECT_NEAR(p.norm(), 2.0, TOLERANCE);
            EXPECT_NEAR(p.dot(Vec3::Unit(i)), 0.0, TOLERANCE);
        }
    }
    for (const Vec3& axis : {Vec3(0, 0, 1), Vec3(1, 1, 0), Vec3(0, 0, 0)}) {
        const auto [u, v] = perpendicular_basis(axis);
        EXPECT_NEAR(u.norm(), 1.0, TOLERANCE);
        EXPECT_NEAR(v.norm(), 1.0, TOLERANCE);
        EXPECT_NEAR(u.dot(v), 0.0, TOLERANCE);
        const Vec3 a = axis.isZero() ? Vec3::UnitZ() : axis.normalized();
        EXPECT_NEAR(u.dot(a), 0.0, TOLERANCE);
    }
    // A collapsed column falls back to its world axis.
    expect_near(unit_columns(Mat3::Zero()).col(1), Vec3::UnitY());
}

TEST(Gizmo, ProjectionDropsPointsBehindTheEye) {
    Mat4 mvp = Mat4::Identity();
    const ProjectedPoints seen = project(mvp, {Vec3(0, 0, 0), Vec3(-1, 1, 0)}, 200, 100);
    EXPECT_TRUE(seen.pixels[0].isApprox(ScreenPoint(100, 50)));
    EXPECT_TRUE(seen.pixels[1].isApprox(ScreenPoint(0, 0)));
    mvp(3, 3) = -1;
    const ProjectedPoints behind = project(mvp, {Vec3(0, 0, 0)}, 200, 100);
    EXPECT_EQ(behind.in_front[0], 0);
    EXPECT_TRUE(std::isnan(behind.pixels[0].x()));
}

TEST(Gizmo, PickingTakesTheNearestHandleWithinElevenPixels) {
    const ScreenPolyline x{{0, 0}, {100, 0}}, y{{0, 20}, {100, 20}};
    const ScreenPolyline hidden{{std::nan(""), 0}, {100, 0}};
    const std::array<ScreenPolyline, 3> handles{x, y, hidden};
    EXPECT_EQ(pick(handles, {50, 10.0}), 0);  // equally near x and y: x wins
    EXPECT_EQ(pick(handles, {50, 11.0}), 1);
    EXPECT_EQ(pick({x, {}, {}}, {50, 10.9}), 0);
    EXPECT_EQ(pick({x, {}, {}}, {50, 11.0}), std::nullopt);
    EXPECT_EQ(polyline_distance(hidden, {50, 0}), std::numeric_limits<double>::infinity());
    EXPECT_NEAR(polyline_distance(x, {-3, 4}), 5.0, TOLERANCE);
}

TEST(Gizmo, DragArithmetic) {
    const ScreenPolyline shaft{{10, 10}, {110, 10}};
    EXPECT_NEAR(axis_drag_pixels(shaft, 5, 3), 5.0, TOLERANCE);
    EXPECT_NEAR(axis_drag_pixels(shaft, 0, 7), 0.0, TOLERANCE);  // across the arrow
    EXPECT_NEAR(axis_world_per_pixel(shaft, 1.0), (1 - SHAFT_START) / 100, TOLERANCE);
    // A shaft pointing at the viewer projects to under a pixel: it cannot be dragged.
    const ScreenPolyline edge_on{{10, 10}, {10.5, 10}};
    EXPECT_EQ(axis_screen_vector(edge_on), std::nullopt);
    EXPECT_EQ(axis_drag_pixels(edge_on, 5, 0), 0.0);
    EXPECT_EQ(axis_world_per_pixel(edge_on, 1.0), 0.0);

    // A quarter turn counter-clockwise on screen (right, then up).
    EXPECT_NEAR(sweep_degrees({0, 0}, {10, 0}, {0, -10}, true), 90.0, TOLERANCE);
    EXPECT_NEAR(sweep_degrees({0, 0}, {10, 0}, {0, -10}, false), -90.0, TOLERANCE);
    // Across the ±180° seam the shorter way round.
    EXPECT_NEAR(sweep_degrees({0, 0}, {-10, 1}, {-10, -1}, true),
                -2 * std::atan2(1, 10) * 180 / std::numbers::pi, TOLERANCE);
    EXPECT_EQ(sweep_degrees({0, 0}, {0.5, 0}, {0, -10}, true), 0.0);
}

}  // namespace
}  // namespace solvane
