/*
 * These tests pin the geometry behind an orbiting camera with worked numbers. A rig holds azimuth
 * and elevation in degrees, a distance and a target, and the eye position, basis, matrices and
 * culling planes are worked out from it. Dragging, zooming, panning and flying change a rig in
 * place, so calls within one test build on each other. The later tests turn the matrices into
 * frustum planes, check spheres and ellipsoids against them, and compare windows of pixels with an
 * independent projection of the same points.
 */
#include "core/camera/orbit_camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace solvane {
namespace {

// The tolerance is absolute, not relative, so the default of 1e-9 suits the small coordinates used
// here. The axis number in the message tells which coordinate was off.
void expect_point(const Point3& actual, const Point3& expected, double tolerance = 1e-9) {
    for (int a = 0; a < 3; ++a) EXPECT_NEAR(actual[a], expected[a], tolerance) << "axis " << a;
}

// Azimuth 0 puts the eye on +X and grows towards +Y, and elevation lifts it towards +Z. With
// distance 10, azimuth 90 gives (0, 10, 0) and elevation 90 gives (0, 0, 10), so a straight-down
// view is valid input here even though dragging stops at 89.
TEST(OrbitCamera, EyeLooksFromTheAzimuthDirection) {
    struct Case {
        double azimuth, elevation;
        Point3 eye;
    };
    for (const Case& c : {Case{0, 0, {10, 0, 0}}, Case{90, 0, {0, 10, 0}},
                          Case{180, 0, {-10, 0, 0}}, Case{0, 90, {0, 0, 10}}}) {
        SCOPED_TRACE(c.azimuth);
        expect_point(eye_position({c.azimuth, c.elevation, 10.0, {0, 0, 0}}), c.eye);
    }
    // The eye is measured from the target, so 10 along +X from (1, 2, 3) is (11, 2, 3).
    expect_point(eye_position({0, 0, 10.0, {1, 2, 3}}), {11, 2, 3});
}

TEST(OrbitCamera, BasisIsOrthonormalAndNeverRolls) {
    const CameraBasis b = camera_basis(30.0, 40.0);
    // Distance 1 and a target at the origin make the eye position a unit vector, so its negative
    // is exactly the forward direction.
    const CameraRig rig{30.0, 40.0, 1.0, {0, 0, 0}};
    const Point3 eye = eye_position(rig);
    expect_point(b.forward, {-eye[0], -eye[1], -eye[2]});
    // The comparison is exact because right must be horizontal by construction: any z component,
    // however small, would be roll.
    EXPECT_EQ(b.right[2], 0.0);
    EXPECT_NEAR(b.right[0] * b.up[0] + b.right[1] * b.up[1] + b.right[2] * b.up[2], 0.0, 1e-12);
}

TEST(OrbitCamera, OrbitClampsElevationAndLetsAzimuthRun) {
    CameraRig goal;
    // A drag of -100 pixels turns the azimuth by +40 degrees, which is 0.4 degrees per pixel,
    // against the direction of the drag. After 100 drags it stands at 45 + 4000 = 4045 and is not
    // wrapped to 0..360, while the elevation stops at exactly 89, short of the pole.
    for (int i = 0; i < 100; ++i) orbit(goal, -100, 10);
    EXPECT_EQ(goal.elevation, 89.0);
    EXPECT_NEAR(goal.azimuth, 45.0 + 100 * 40.0, 1e-9);
}

TEST(OrbitCamera, TwoButtonDragZoomsByHalfAPercentPerPixel) {
    CameraRig goal;
    // The rig starts at distance 500, and 10 pixels at half a percent each give 500 × 1.05 = 525.
    orbit_and_zoom(goal, 0, 10, false);
    EXPECT_NEAR(goal.distance, 525.0, 1e-9);
    orbit_and_zoom(goal, 10, 0, true);
    EXPECT_EQ(goal.azimuth, 45.0);  // a locked view only zooms
    // At half a percent per pixel, -190 pixels leave 5% of the distance. Repeating that would soon
    // go below 1, which is the nearest distance allowed.
    for (int i = 0; i < 50; ++i) orbit_and_zoom(goal, 0, -190, false);
    EXPECT_EQ(goal.distance, 1.0);
}

TEST(OrbitCamera, WheelZoomsInForPositiveDeltas) {
    CameraRig goal;
    // A positive delta multiplies the distance by 0.88, so 500 becomes 440. Every other delta
    // multiplies by 1.14, and 0 counts among those: 440 × 1.14 = 501.6. The two factors do not
    // cancel, so a step in and a step out do not return to the start.
    wheel_zoom(goal, 120);
    EXPECT_NEAR(goal.distance, 440.0, 1e-9);
    wheel_zoom(goal, 0);
    EXPECT_NEAR(goal.distance, 501.6, 1e-9);
    // At the lower limit a further step in changes nothing, where 0.88 would break the limit.
    goal.distance = 1.0;
    wheel_zoom(goal, 120);
    EXPECT_EQ(goal.distance, 1.0);
}

TEST(OrbitCamera, PanMovesAlongTheScreenAxes) {
    const CameraRig live{0.0, 0.0, 1000.0, {0, 0, 0}};  // looking from +X: right is +Y
    CameraRig goal = live;
    // The axes and the scale come from the live rig, while the movement is added to the goal. Ten
    // pixels at distance 1000 move 15 units, or 0.0015 × distance per pixel. The target goes
    // against a drag to the right, towards -Y here, so the scene follows the pointer.
    pan(goal, live, 10, 0);
    expect_point(goal.target, {0, -15, 0});
    // The second pan adds to the first: the Y of -15 stays and only Z changes.
    pan(goal, live, 0, 10);
    expect_point(goal.target, {0, -15, 15});
}

TEST(OrbitCamera, FitDistanceOfTheUnitSphereInASquareView) {
    // The expected value is 1.3 / sin(22.5°) = 1.3 × 2.6131 = 3.3971: the distance at which the
    // sphere touches a 45 degree view, with 30% added.
    EXPECT_NEAR(fit_distance(1.0, 100, 100, false), 3.3971, 1e-4);
    // A viewport that has no size yet is treated as a square one, so no division by zero reaches
    // the distance.
    EXPECT_NEAR(fit_distance(1.0, 0, 0, false), 3.3971, 1e-4);
    // A narrow view fits on its width; stereo halves the width.
    EXPECT_GT(fit_distance(1.0, 50, 100, false), 3.4);
    // With stereo on, 200 × 200 pixels hold two images of 100 × 200, so the fit must equal the one
    // for a single view of that size.
    EXPECT_DOUBLE_EQ(fit_distance(1.0, 200, 200, true), fit_distance(1.0, 100, 200, false));
}

TEST(OrbitCamera, FramingExamples) {
    // A single point has no extent, so the lower limits of 50 and 150 apply instead of a distance
    // of 0.
    SceneFraming one = frame_points({{100, 0, 0}});
    ASSERT_TRUE(one.target);
    expect_point(*one.target, {100, 0, 0});
    EXPECT_EQ(one.distance, 50.0);
    EXPECT_EQ(one.axis_distance, 150.0);

    // The target is the middle of the bounding box, (0, 10, 0), and the distance is 1.5 times its
    // longest side: 1.5 × 200 = 300.
    SceneFraming wide = frame_points({{-100, 0, 0}, {100, 20, 0}});
    expect_point(*wide.target, {0, 10, 0});
    EXPECT_EQ(wide.distance, 300.0);

    // Without points there is no target to give, and callers must test for it before using it. The
    // axis distance still has a usable value of 500.
    SceneFraming none = frame_points({});
    EXPECT_FALSE(none.target);
    EXPECT_EQ(none.axis_distance, 500.0);
}

TEST(OrbitCamera, FramingIgnoresPositionsThatAreNotFinite) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // A point with one bad coordinate is dropped whole. If the finite x of 0 in the third point
    // still counted, the middle would be at x = 5 and not at 10.
    SceneFraming f = frame_points({{nan, 0, 0}, {10, 0, 0}, {0, inf, 0}});
    ASSERT_TRUE(f.target);
    expect_point(*f.target, {10, 0, 0});
    EXPECT_EQ(f.distance, 50.0);
    // When no point survives, the result is the one for an empty list: no target.
    EXPECT_FALSE(frame_points({{nan, nan, nan}}).target);
}

TEST(OrbitCamera, DefaultViews) {
    // The first view copies the rig passed in. The +Z view ignores its angles and target, looks at
    // the origin from the given distance of 150, and uses elevation 89, the limit that dragging
    // has too.
    const auto views = default_camera_views({10, 20, 30, {1, 2, 3}}, 150.0);
    ASSERT_EQ(views.size(), 4u);
    EXPECT_EQ(views[0], (CameraView{"Main", 10, 20, 30, {1, 2, 3}, false}));
    EXPECT_EQ(views[3], (CameraView{"+Z View", 0, 89, 150, {0, 0, 0}, true}));
}

TEST(OrbitCamera, FlightDeadZoneAndRate) {
    // The dead zone is subtracted from the offset and not merely tested: 13 pixels give 10, and 3
    // pixels give 0. The speed therefore starts from zero at the edge of the zone instead of
    // jumping.
    EXPECT_EQ(fly_dead_zone(2.0), 0.0);
    EXPECT_EQ(fly_dead_zone(-3.0), 0.0);
    EXPECT_EQ(fly_dead_zone(13.0), 10.0);
    EXPECT_EQ(fly_dead_zone(-13.0), -10.0);

    CameraRig still{0.0, 0.0, 100.0, {0, 0, 0}};
    // Both offsets lie within 3 pixels, so a whole second of flight must leave the rig exactly
    // equal, without rounding.
    fly_rate_step(still, 2.0, -2.0, 1.0);
    EXPECT_EQ(still, (CameraRig{0.0, 0.0, 100.0, {0, 0, 0}}));

    // Looking from +X towards the origin, 13 pixels above the anchor flies towards -X at
    // 10 × 0.01 × distance per second, keeping the altitude.
    CameraRig rig{0.0, 30.0, 100.0, {0, 0, 0}};
    // Half a second at 10 × 0.01 × 100 = 10 units per second moves 5. The elevation of 30 shows
    // that the movement is along the ground at full length: following the line of sight would
    // change z and shorten x to 4.33.
    fly_rate_step(rig, 0.0, -13.0, 0.5);
    expect_point(rig.target, {-5.0, 0, 0});
    EXPECT_EQ(rig.distance, 100.0);
}

TEST(OrbitCamera, ReaimingPivotsAboutTheEye) {
    CameraRig rig{0.0, 0.0, 10.0, {0, 0, 0}};
    const Point3 eye = eye_position(rig);
    // Looking around turns 0.25 degrees per pixel. The eye is the fixed point, so the target has
    // to swing around it, unlike orbiting, where the target stays and the eye moves.
    fly_look(rig, -360.0, 0.0);  // 90 degrees
    EXPECT_NEAR(rig.azimuth, 90.0, 1e-12);
    expect_point(eye_position(rig), eye);
    fly_look(rig, 0.0, 1000.0);
    EXPECT_EQ(rig.elevation, 89.0);
}

TEST(OrbitCamera, StrafeAndWheelMoveTheWholeRig) {
    CameraRig rig{0.0, 0.0, 100.0, {0, 0, 0}};
    // Ten pixels at distance 100 move 4 units along the screen's right axis, with the pointer and
    // not against it as panning does.
    fly_strafe(rig, 10, 0);
    expect_point(rig.target, {0, 4, 0});
    // A wheel step of 120 flies 12% of the distance forward, towards -X here. It moves the target
    // and leaves the distance alone, so the opposite step brings the rig back exactly, which
    // zooming would not.
    fly_wheel(rig, 120);
    expect_point(rig.target, {-12, 4, 0});
    fly_wheel(rig, -120);
    expect_point(rig.target, {0, 4, 0});
    EXPECT_EQ(rig.distance, 100.0);
}

TEST(OrbitCamera, StereoEyesConvergeOnTheTarget) {
    const CameraRig rig{0.0, 0.0, 100.0, {0, 0, 0}};
    const StereoEye left = stereo_eye(rig, 3.0, true, 400, 600);
    const StereoEye right = stereo_eye(rig, 3.0, false, 400, 600);
    // The separation of 3 is split evenly, one half to each side of the unshifted eye.
    EXPECT_DOUBLE_EQ(left.offset, 1.5);
    EXPECT_DOUBLE_EQ(right.offset, -1.5);
    // The window is measured on the near plane at 0.1, with half of a 45 degree vertical angle.
    // Its width follows from the aspect of the viewport passed in, 400 / 600.
    const double half_height = 0.1 * std::tan(22.5 * M_PI / 180.0);
    EXPECT_DOUBLE_EQ(left.top, half_height);
    EXPECT_NEAR(left.right - left.left, 2.0 * half_height * 400.0 / 600.0, 1e-15);
    // The window is shifted against the eye's offset by 1.5 × 0.1 / 100 = 0.0015, which is where
    // the line from the eye to the target crosses the near plane. Both images therefore agree at
    // the target's depth.
    EXPECT_NEAR((left.left + left.right) / 2.0, -1.5 * 0.1 / 100.0, 1e-15);
    EXPECT_NEAR(left.left, -right.right, 1e-15);
    expect_point(offset_eye(rig, 1.5), {100, 1.5, 0});
}

TEST(OrbitCamera, FrustumCullsSpheresWhollyOutside) {
    RowMatrix4 identity{};
    // Index i * 5 walks the diagonal of a row-major 4 × 4 matrix. With both matrices the identity,
    // the frustum is the cube from -1 to 1 on each axis, so the expected results can be read off
    // directly.
    for (int i = 0; i < 4; ++i) identity[i * 5] = 1.0;
    const auto planes = frustum_planes(identity, identity);
    EXPECT_FALSE(sphere_outside(planes, {0, 0, 0}, 0.1));
    // The sphere spans x from 1.5 to 2.5 and misses the cube. With radius 1.5, the next case, it
    // reaches back to 0.5 and must be kept.
    EXPECT_TRUE(sphere_outside(planes, {2, 0, 0}, 0.5));
    EXPECT_FALSE(sphere_outside(planes, {2, 0, 0}, 1.5));
    EXPECT_TRUE(sphere_outside(planes, {0, 0, -3}, 1.0));
}

TEST(OrbitCamera, CameraMatricesCullAroundTheTarget) {
    const CameraRig rig{30.0, 20.0, 100.0, {5, 5, 5}};
    const auto planes = frustum_planes(projection_matrix(1.6), view_matrix(rig));
    EXPECT_FALSE(sphere_outside(planes, rig.target, 0.1));
    const Point3 eye = eye_position(rig);
    // This is the target mirrored through the eye, so it lies as far behind the camera as the
    // target lies in front.
    const Point3 behind{2 * eye[0] - rig.target[0], 2 * eye[1] - rig.target[1],
                        2 * eye[2] - rig.target[2]};
    EXPECT_TRUE(sphere_outside(planes, behind, 1.0));
    // The eye sits at the origin of the view matrix.
    const RowMatrix4 v = view_matrix(rig);
    // Translation sits in the fourth entry of each row. Multiplying the eye by the three upper
    // rows must give zero in all three.
    for (int r = 0; r < 3; ++r)
        EXPECT_NEAR(
            v[r * 4] * eye[0] + v[r * 4 + 1] * eye[1] + v[r * 4 + 2] * eye[2] + v[r * 4 + 3], 0.0,
            1e-9);
}

TEST(OrbitCamera, MappedBallIsCulledAsItsEllipsoid) {
    RowMatrix4 identity{};
    for (int i = 0; i < 4; ++i) identity[i * 5] = 1.0;
    const auto planes = frustum_planes(identity, identity);  // the cube ±1
    // The columns say where the ball's x, y and z axes end up, so together with the translation
    // they turn the ball into an ellipsoid.
    struct Case {
        const char* name;
        std::array<Point3, 3> columns;
        Point3 translation;
        bool outside;
    };
    // Along x the ellipsoid reaches as far as the length of the columns' x components taken
    // together. The tilted needle reaches sqrt(3² + 0² + 0²) = 3, so from 3.5 it gets back to 0.5
    // and is kept. The needle beside the cube reaches only 0.1, from 1.5 to 1.4, and is culled in
    // spite of its length of 5 along y.
    const Case cases[] = {
        {"unit ball inside", {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {0, 0, 0}, false},
        {"unit ball beyond +x", {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {2.5, 0, 0}, true},
        {"unit ball touching +x", {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {1.9, 0, 0}, false},
        // Long along y, thin along x: its bounding sphere would reach back into the cube.
        {"needle beside the cube", {{{0.1, 0, 0}, {0, 5, 0}, {0, 0, 0.1}}}, {1.5, 0, 0}, true},
        {"needle reaching in", {{{5, 0, 0}, {0, 0.1, 0}, {0, 0, 0.1}}}, {1.5, 0, 0}, false},
        {"tilted needle reaching in", {{{3, 3, 0}, {0, 0.1, 0}, {0, 0, 0.1}}}, {3.5, 0, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(mapped_ball_outside(planes, c.columns, c.translation, 1.0), c.outside);
    }
}

// Where a world point lands in a viewport of w × h pixels, rows from the bottom.
Point3 to_pixels(const RowMatrix4& projection, const RowMatrix4& modelview, const Point3& p, int w,
                 int h) {
    // The clip coordinates start at zero because the product is summed into them. Dividing by w
    // maps the view to -1..1 and then to pixels; w itself is returned as the third value.
    std::array<double, 4> eye{}, clip{};
    for (int r = 0; r < 4; ++r)
        eye[r] = modelview[r * 4] * p[0] + modelview[r * 4 + 1] * p[1] +
                 modelview[r * 4 + 2] * p[2] + modelview[r * 4 + 3];
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k) clip[r] += projection[r * 4 + k] * eye[k];
    return {(clip[0] / clip[3] + 1.0) * w / 2.0, (clip[1] / clip[3] + 1.0) * h / 2.0, clip[3]};
}

TEST(OrbitCamera, PixelWindowPlanesKeepWhatTheWindowSees) {
    const CameraRig rig{30.0, 20.0, 100.0, {5, 5, 5}};
    const int w = 640, h = 400;
    const RowMatrix4 projection = projection_matrix(double(w) / h), modelview = view_matrix(rig);
    // The camera looks straight at the target, so the target must land in the middle, (320, 200).
    // This checks the helper before the loops below rely on it.
    const Point3 target_px = to_pixels(projection, modelview, rig.target, w, h);
    EXPECT_NEAR(target_px[0], 320.0, 1e-9);
    EXPECT_NEAR(target_px[1], 200.0, 1e-9);

    // The whole viewport is the whole frustum.
    const auto full = frustum_planes(projection, modelview);
    // The planes are compared coefficient by coefficient, so their order and scaling must match as
    // well as the space they enclose.
    const auto same = pixel_window_planes(projection, modelview, w, h, {0.0, 0.0, 640.0, 400.0});
    for (int i = 0; i < 6; ++i)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(same[i][c], full[i][c], 1e-9);

    // Points of a grid across the view, tested against windows of several sizes: a tiny
    // sphere is kept exactly when its pixel is inside the window.
    struct Case {
        const char* name;
        PixelWindow window;
    };
    const Case cases[] = {{"one pixel", {319.5, 199.5, 320.5, 200.5}},
                          {"corner block", {0, 0, 40, 30}},
                          {"off centre", {500, 100, 620, 390}}};
    const CameraBasis basis = camera_basis(rig.azimuth, rig.elevation);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto planes = pixel_window_planes(projection, modelview, w, h, c.window);
        int kept = 0;
        // The grid lies in the plane through the target that faces the camera. At i = j = 0 it
        // holds the target itself, which is the point sure to hit the one-pixel window around
        // (320, 200).
        for (int i = -120; i <= 120; ++i)
            for (int j = -70; j <= 70; ++j) {
                const double a = i * 0.57, b = j * 0.61;
                Point3 p = rig.target;
                for (int k = 0; k < 3; ++k) p[k] += a * basis.right[k] + b * basis.up[k];
                const Point3 px = to_pixels(projection, modelview, p, w, h);
                const bool inside = px[0] >= c.window.x0 && px[0] <= c.window.x1 &&
                                    px[1] >= c.window.y0 && px[1] <= c.window.y1;
                if (std::abs(px[0] - c.window.x0) < 1e-3 || std::abs(px[0] - c.window.x1) < 1e-3 ||
                    std::abs(px[1] - c.window.y0) < 1e-3 || std::abs(px[1] - c.window.y1) < 1e-3)
                    continue;  // on an edge: either answer is right
                EXPECT_EQ(!sphere_outside(planes, p, 1e-6), inside) << px[0] << "," << px[1];
                kept += inside;
            }
        // Without this check a window that no grid point hits would pass by rejecting everything.
        EXPECT_GT(kept, 0);
    }
    // Behind the eye and beyond the far plane stay culled.
    const auto pixel = pixel_window_planes(projection, modelview, w, h, {320, 200, 321, 201});
    const Point3 eye = eye_position(rig);
    const Point3 behind{2 * eye[0] - rig.target[0], 2 * eye[1] - rig.target[1],
                        2 * eye[2] - rig.target[2]};
    EXPECT_TRUE(sphere_outside(pixel, behind, 1.0));
    // Twice the far distance straight ahead is within the side planes' directions, so it is the
    // far plane that has to reject it.
    Point3 far_away = eye;
    for (int k = 0; k < 3; ++k) far_away[k] += 2.0 * CAMERA_FAR * basis.forward[k];
    EXPECT_TRUE(sphere_outside(pixel, far_away, 1.0));
}

}  // namespace
}  // namespace solvane
