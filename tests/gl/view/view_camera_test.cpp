/*
 * Drives ViewCamera directly, without a window or a drawn frame. The camera holds a live rig and a
 * goal rig: a smoothed gesture changes the goal and glide_step brings the live rig to it, while
 * other moves change both at once. Four views share this machinery, and a locked one refuses orbit
 * and pan.
 */
#include "gl/view/view_camera.h"

#include <gtest/gtest.h>

#include <limits>

namespace solvane {
namespace {

TEST(ViewCameraTest, SelectWrapsAndKeepsEachViewsRig) {
    ViewCamera camera;
    camera.set(10.0, 20.0, 30.0, Point3{1, 2, 3});
    // With four views, -1 wraps to 3 and 4 wraps to 0, where the rig set before the switch is
    // still in place.
    EXPECT_EQ(camera.select(-1), 3);
    EXPECT_TRUE(camera.active_locked());
    EXPECT_EQ(camera.live().distance, CAMERA_DEFAULT_AXIS_DISTANCE);
    EXPECT_EQ(camera.select(4), 0);
    EXPECT_EQ(camera.live(), (CameraRig{10.0, 20.0, 30.0, {1, 2, 3}}));
    EXPECT_EQ(camera.goal(), camera.live());
}

TEST(ViewCameraTest, RestoreClampsTheActiveViewAndLeavesFlyModeToTheView) {
    ViewCamera camera;
    CameraState state = camera.state();
    state.active = 99;
    state.fly = true;
    camera.restore(state);
    EXPECT_EQ(camera.active(), 3);
    EXPECT_FALSE(camera.fly());
}

TEST(ViewCameraTest, GesturesGlideOnlyWhenSmoothingCoversThem) {
    struct Case {
        const char* name;
        double tau;
        std::string_view scope;
        bool two_button;
        bool glides;
    };
    const Case cases[] = {
        {"off", TAU_OFF, SCOPE_ALL, true, false},
        {"combo, one button", TAU_ORTAVO, SCOPE_COMBO, false, false},
        {"combo, two buttons", TAU_ORTAVO, SCOPE_COMBO, true, true},
        {"all, one button", TAU_ORTAVO, SCOPE_ALL, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ViewCamera camera;
        camera.set_smoothing(c.tau, c.scope);
        const bool gliding = c.two_button ? camera.orbit_and_zoom(0.0, 10.0) : camera.orbit(10, 0);
        EXPECT_EQ(gliding, c.glides);
        EXPECT_EQ(camera.settled(), !c.glides);
        if (!gliding) continue;
        const CameraRig goal = camera.goal();
        // Each step stands for one frame at 60 Hz, in milliseconds. The cap of 1000 ends the loop
        // if a glide does not settle.
        int frames = 0;
        while (!camera.glide_step(1000.0 / 60.0) && frames < 1000) ++frames;
        EXPECT_GT(frames, 0);
        // Exact equality: a finished glide lands on the goal itself, not merely close to it.
        EXPECT_EQ(camera.live(), goal);
    }
}

TEST(ViewCameraTest, LockedViewsNeitherOrbitNorPan) {
    ViewCamera camera;
    ASSERT_EQ(camera.select(3), 3);
    const CameraRig before = camera.live();
    EXPECT_FALSE(camera.orbit(50.0, 30.0));
    EXPECT_FALSE(camera.pan(50.0, 30.0));
    EXPECT_EQ(camera.live(), before);
    EXPECT_EQ(camera.goal(), before);
}

TEST(ViewCameraTest, FlightMovesOnlyWhileHeldInFlyMode) {
    ViewCamera camera;
    camera.hold_flight({100, 100});
    camera.steer_flight({100, 50});
    camera.flight_step(100.0);
    EXPECT_EQ(camera.live(), CameraRig{});  // not in fly mode

    camera.set_fly(true);
    // The hold and the steering given before fly mode still count, so this step moves the target
    // without a second hold.
    camera.flight_step(100.0);
    EXPECT_NE(camera.live().target, CameraRig{}.target);
    EXPECT_EQ(camera.goal(), camera.live());

    camera.set_fly(false);
    EXPECT_FALSE(camera.flight_held());
}

TEST(ViewCameraTest, FocusKeepsTheMinimumDistanceAndIgnoresDamagedPoints) {
    ViewCamera camera;
    EXPECT_TRUE(camera.focus({5, 6, 7}, 0.01));
    EXPECT_EQ(camera.live().target, (Point3{5, 6, 7}));
    EXPECT_EQ(camera.live().distance, CAMERA_MIN_DISTANCE);
    // An infinite distance still moves the target but does not reach the rig, whereas a NaN
    // coordinate rejects the whole call and leaves the target at {1, 1, 1}.
    EXPECT_TRUE(camera.focus({1, 1, 1}, std::numeric_limits<double>::infinity()));
    EXPECT_EQ(camera.live().distance, CAMERA_MIN_DISTANCE);
    EXPECT_FALSE(camera.focus({std::numeric_limits<double>::quiet_NaN(), 0, 0}, 10.0));
    EXPECT_EQ(camera.live().target, (Point3{1, 1, 1}));
}

}  // namespace
}  // namespace solvane
