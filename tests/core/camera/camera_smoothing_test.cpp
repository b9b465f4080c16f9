/*
 * Checks the arithmetic that moves a camera towards a goal a little on each frame. A time step and
 * a time constant give a fraction, alpha, and the ease functions close that share of the gap for
 * plain numbers, angles, distances and points. ease_rig applies them to a whole rig, and
 * is_settled tells when the rest of the gap is small enough to stop.
 */
#include "core/camera/camera_smoothing.h"

#include <gtest/gtest.h>

#include <cmath>

namespace solvane {
namespace {

TEST(CameraSmoothing, AlphaIsTheExactExponentialStep) {
    EXPECT_NEAR(alpha_for(0.016, TAU_ORTAVO), 0.0473, 1e-4);
    // No time constant, or no time elapsed, means jumping straight to the goal.
    EXPECT_EQ(alpha_for(0.016, 0.0), 1.0);
    EXPECT_EQ(alpha_for(0.0, 0.33), 1.0);
    EXPECT_EQ(alpha_for(-1.0, 0.33), 1.0);
    // Two 8 ms steps close the same fraction as one 16 ms step.
    const double a8 = alpha_for(0.008, 0.33);
    EXPECT_NEAR(1.0 - (1.0 - a8) * (1.0 - a8), alpha_for(0.016, 0.33), 1e-12);
}

TEST(CameraSmoothing, EasesTakeTheGoalAtFullAlpha) {
    EXPECT_EQ(ease_scalar(1.0, 5.0, 1.0), 5.0);
    EXPECT_EQ(ease_scalar(1.0, 5.0, 0.25), 2.0);
    EXPECT_EQ(ease_angle(350.0, 10.0, 1.0), 10.0);
    EXPECT_EQ(ease_log(10.0, 1000.0, 1.0), 1000.0);
    EXPECT_EQ(ease_point({1, 2, 3}, {3, 4, 5}, 0.5), (Point3{2, 3, 4}));
}

TEST(CameraSmoothing, AnglesTakeTheShorterWayWithoutWrapping) {
    // From 350 to 10 the short way is 20 degrees forward, and 5 percent of that is 1. Results are
    // not wrapped, so 720 stays 720.
    EXPECT_DOUBLE_EQ(ease_angle(350.0, 10.0, 0.05), 351.0);
    EXPECT_DOUBLE_EQ(ease_angle(10.0, 350.0, 0.05), 9.0);
    EXPECT_DOUBLE_EQ(ease_angle(720.0, 0.0, 0.5), 720.0);
}

TEST(CameraSmoothing, DistanceEasesInLogSpace) {
    // Halfway in log space is the geometric mean: the root of 10 times 1000 is 100.
    EXPECT_NEAR(ease_log(10.0, 1000.0, 0.5), 100.0, 1e-9);
    EXPECT_DOUBLE_EQ(ease_log(0.0, 10.0, 0.5), 5.0);  // linear when a value is not positive
}

TEST(CameraSmoothing, SettledTolerances) {
    const CameraRig goal{45.0, 25.0, 500.0, {0, 0, 0}};
    struct Case {
        const char* name;
        CameraRig actual;
        bool settled;
    };
    // 405.01 is 45.01 plus a full turn, so it is only 0.01 degrees off.
    for (const Case& c :
         {Case{"same", goal, true}, Case{"distance within 0.5", {45, 25, 500.49, {0, 0, 0}}, true},
          Case{"distance beyond 0.5", {45, 25, 500.6, {0, 0, 0}}, false},
          Case{"target within 0.5", {45, 25, 500, {0.49, -0.49, 0.49}}, true},
          Case{"target beyond 0.5", {45, 25, 500, {0, 0.51, 0}}, false},
          Case{"azimuth across 360", {405.01, 25, 500, {0, 0, 0}}, true},
          Case{"azimuth off", {45.06, 25, 500, {0, 0, 0}}, false},
          Case{"elevation off", {45, 25.06, 500, {0, 0, 0}}, false}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(is_settled(c.actual, goal), c.settled);
    }
}

TEST(CameraSmoothing, StepAfterIdlingIsClampedTo100Milliseconds) {
    const CameraRig live{0.0, 0.0, 100.0, {0, 0, 0}};
    const CameraRig goal{10.0, 10.0, 100.0, {10, 0, 0}};
    const CameraRig long_idle = ease_rig(live, goal, 5000.0, 0.33);
    const CameraRig clamp = ease_rig(live, goal, 100.0, 0.33);
    EXPECT_EQ(long_idle, clamp);
    EXPECT_NEAR(clamp.azimuth, 10.0 * alpha_for(0.1, 0.33), 1e-12);
    EXPECT_NEAR(clamp.target[0], 10.0 * alpha_for(0.1, 0.33), 1e-12);
    EXPECT_EQ(ease_rig(live, goal, 16.0, 0.0), goal);
}

}  // namespace
}  // namespace solvane
