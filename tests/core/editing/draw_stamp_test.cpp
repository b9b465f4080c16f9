/*
 * Follows a draw stroke from cursor to placed nodes. A pixel becomes a world ray through
 * screen_ray, grid_hit turns the ray into grid coordinates, place_stamp moves a stamp's roots
 * there with random heading and scale, and should_stamp decides when the cursor has gone far
 * enough for another. The steps are tested separately, with the first two chained in a round trip
 * that projects a known point and recovers it.
 */
#include "core/editing/draw_stamp.h"

#include <gtest/gtest.h>

#include <Eigen/Geometry>
#include <Eigen/LU>

#include "core/camera/orbit_camera.h"
#include "support/test_nodes.h"

namespace solvane {
namespace {

constexpr double WIDTH = 900, HEIGHT = 700;

// Eigen stores matrices by column unless told otherwise, so the row-major layout must be spelled
// out here or the result would be transposed. Returning by value copies the numbers, so nothing
// refers to m afterwards.
Mat4 matrix_of(const RowMatrix4& m) {
    return Eigen::Map<const Eigen::Matrix<double, 4, 4, Eigen::RowMajor>>(m.data());
}

TEST(DrawStamp, ClickLandsUnderTheCursorOnAnyGrid) {
    struct Case {
        const char* name;
        Vec3 grid_pos;
        Mat3 grid_basis;
        std::array<double, 2> center;
        double draw_z;
    };
    const Mat3 turned = rotation_z(90);
    const Case cases[] = {
        {"plain", Vec3::Zero(), Mat3::Identity(), {0, 0}, 0},
        {"translated and turned", Vec3(1000, 0, 0), turned, {0, 0}, 0},
        {"scaled, tilted, off-centre window",
         Vec3(3, -2, 7),
         rotation_x(20) * Vec3(2, 0.5, 1).asDiagonal(),
         {120, 35},
         0},
        {"five above the plane", Vec3(0, 0, 0), Mat3::Identity(), {0, 0}, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double lon = 40 + c.center[0], lat = -25 + c.center[1];
        // Grid coordinates are measured from the centre, so it is subtracted before the basis is
        // applied. The local offset is therefore (40, -25) in every case.
        const Vec3 target =
            c.grid_pos + c.grid_basis * Vec3(lon - c.center[0], lat - c.center[1], c.draw_z);
        CameraRig rig;
        // Aiming beside the point keeps it away from the middle of the window, where a flipped or
        // badly scaled screen axis would go unnoticed.
        rig.target = {target.x() + 10, target.y() - 5, target.z()};
        rig.distance = 200;
        const Mat4 modelview = matrix_of(view_matrix(rig));
        const Mat4 projection = matrix_of(projection_matrix(WIDTH / HEIGHT));
        const Eigen::Vector4d clip = projection * modelview * target.homogeneous();
        // Maps clip coordinates from -1..1 to pixels, so 0 lands at 450 of 900. The y line is
        // flipped because pixel rows count downwards.
        const double x = (clip.x() / clip.w() + 1) / 2 * WIDTH;
        const double y = (1 - (clip.y() / clip.w() + 1) / 2) * HEIGHT;

        const auto ray = screen_ray(modelview, projection, x, y, WIDTH, HEIGHT);
        ASSERT_TRUE(ray);
        EXPECT_NEAR(ray->direction.norm(), 1.0, 1e-12);
        const auto hit = grid_hit(*ray, c.grid_pos, c.grid_basis, c.center, c.draw_z);
        ASSERT_TRUE(hit);
        EXPECT_NEAR((*hit)[0], lon, 1e-6);
        EXPECT_NEAR((*hit)[1], lat, 1e-6);
    }
}

TEST(DrawStamp, RaysThatMissThePlaneHitNothing) {
    // This ray does hit, which shows that the misses below come from the one thing each of them
    // changes.
    const Ray down{Vec3(0, 0, 10), -Vec3::UnitZ()};
    EXPECT_TRUE(grid_hit(down, Vec3::Zero(), Mat3::Identity(), {0, 0}));
    // Edge-on, plane behind the camera, singular basis.
    EXPECT_FALSE(grid_hit({Vec3(0, 0, 10), Vec3::UnitX()}, Vec3::Zero(), Mat3::Identity(), {0, 0}));
    EXPECT_FALSE(grid_hit({Vec3(0, 0, 10), Vec3::UnitZ()}, Vec3::Zero(), Mat3::Identity(), {0, 0}));
    EXPECT_FALSE(grid_hit(down, Vec3::Zero(), Vec3(1, 1, 0).asDiagonal(), {0, 0}));
    // The plane five units up lies behind a ray starting below it and going down.
    EXPECT_FALSE(
        grid_hit({Vec3(0, 0, 3), -Vec3::UnitZ()}, Vec3::Zero(), Mat3::Identity(), {0, 0}, 5));
    // A zero modelview cannot be inverted, so there is no ray to return.
    EXPECT_FALSE(screen_ray(Mat4::Zero(), Mat4::Identity(), 10, 10, WIDTH, HEIGHT));
}

TEST(DrawStamp, StampRootsShareOnePlacementAndJitter) {
    // A recipe stamp whose first level holds three roots, each with a child.
    NodeList stamp;
    for (std::int64_t i = 0; i < 3; ++i) {
        NodePtr root = test::make_node(10 + i, 5, {i * 2.0, 0, 0});
        root->branch_level = 3;
        root->rotate_z = 10;
        NodePtr child = test::make_node(20 + i, 10 + i, {1, 1, 1});
        child->branch_level = 4;
        stamp.push_back(root);
        stamp.push_back(child);
    }
    Random rng(7);
    // Level 3 matches the branch_level of the roots, and that is how they are told apart from
    // their children at level 4.
    const StampJitter jitter = place_stamp(stamp, 3, 40, -20, 5, 30, 50, rng);
    EXPECT_GE(jitter.heading, -30);
    EXPECT_LE(jitter.heading, 30);
    EXPECT_GE(jitter.scale_factor, 0.5);
    EXPECT_LE(jitter.scale_factor, 1.5);
    EXPECT_NE(jitter.heading, 0);
    // Drawn once per stamp, heading first, from the generator given.
    Random again(7);
    // A generator with the same seed replays the draws, so asking for scale before heading would
    // give other values. The scale draw is a percentage: -50..50 becomes a factor of 0.5..1.5.
    EXPECT_EQ(jitter.heading, again.uniform_real(-30, 30));
    EXPECT_EQ(jitter.scale_factor, 1 + again.uniform_real(-50, 50) / 100);
    for (std::int64_t i = 0; i < 3; ++i) {
        const Node& root = *stamp[2 * i];
        // Placement adds to the position a root already has, which keeps the spacing within the
        // stamp: the third root goes from 4 to 44.
        EXPECT_DOUBLE_EQ(root.translate_x, i * 2.0 + 40);
        EXPECT_DOUBLE_EQ(root.translate_y, -20);
        EXPECT_DOUBLE_EQ(root.translate_z, 5);
        EXPECT_DOUBLE_EQ(root.rotate_z, 10 + jitter.heading);
        EXPECT_DOUBLE_EQ(root.scale_y, jitter.scale_factor);
        const Node& child = *stamp[2 * i + 1];
        EXPECT_EQ(child.translate_x, 1);  // follows through the hierarchy
        EXPECT_EQ(child.scale_x, 1);
    }

    // No jitter: no draws, nothing turned or grown.
    Random untouched(7);
    NodeList single{test::make_node(1, 0)};
    EXPECT_EQ(place_stamp(single, 0, 1, 2, 0, 0, 0, untouched).heading, 0);
    EXPECT_EQ(single[0]->scale_x, 1);
    // Equal first values prove that no number was taken from the generator when both jitter ranges
    // are zero.
    EXPECT_EQ(untouched.uniform01(), Random(7).uniform01());
}

TEST(DrawStamp, StrokeSpacing) {
    const auto stamps_along = [](double spacing) {
        std::optional<std::array<double, 2>> last;
        int stamps = 0;
        for (int x = 0; x < 100; ++x)  // the press, then one pixel per move
            if (should_stamp(last, x, 0, spacing)) {
                // Only a stamp moves the reference point. If every move did, the distance would
                // stay at one pixel and spacing 30 would never stamp again.
                last = std::array<double, 2>{double(x), 0};
                ++stamps;
            }
        return stamps;
    };
    EXPECT_EQ(stamps_along(30), 4);  // at 0, 30, 60 and 90
    EXPECT_EQ(stamps_along(0), 100);
    EXPECT_FALSE(should_stamp(std::array<double, 2>{0, 0}, 18, 23, 30));
    // The distance is straight-line and the limit inclusive: (18, 24) is exactly 30 away, while
    // (18, 23) is about 29.2.
    EXPECT_TRUE(should_stamp(std::array<double, 2>{0, 0}, 18, 24, 30));
}

}  // namespace
}  // namespace solvane
