/*
 * Moves the drawn camera towards a goal, one frame at a time. ease_rig turns the frame time into a
 * single blend factor and applies it to the angles, the arm length and the target, so they glide
 * in step. Nothing is stored here: the caller passes in both rigs, and is_settled tells whether
 * the remaining gap still matters.
 */
#include "core/camera/camera_smoothing.h"

#include <algorithm>
#include <cmath>

namespace solvane {

namespace {

// The signed shorter-way difference from `from` to `to`, in [-180, 180).
double angle_difference(double from, double to) {
    // fmod keeps the sign of its dividend, hence the correction below: from 350 to 10 gives -160,
    // then 200, and finally 20.
    double d = std::fmod(to - from + 180.0, 360.0);
    if (d < 0.0) d += 360.0;
    return d - 180.0;
}

}  // namespace

double alpha_for(double dt, double tau) {
    if (tau <= 0.0 || dt <= 0.0) return 1.0;
    // The gap shrinks by exp(-dt / tau), so two half steps leave the same gap as one whole step,
    // whatever the frame rate.
    return 1.0 - std::exp(-dt / tau);
}

double ease_scalar(double actual, double goal, double alpha) {
    if (alpha >= 1.0) return goal;
    return actual + (goal - actual) * alpha;
}

double ease_angle(double actual, double goal, double alpha) {
    if (alpha >= 1.0) return goal;
    return actual + angle_difference(actual, goal) * alpha;
}

double ease_log(double actual, double goal, double alpha) {
    if (alpha >= 1.0) return goal;
    // Logarithms need positive input. Between 100 and 400, an alpha of 0.5 gives 200.
    if (actual <= 0.0 || goal <= 0.0) return ease_scalar(actual, goal, alpha);
    return std::exp(ease_scalar(std::log(actual), std::log(goal), alpha));
}

Point3 ease_point(const Point3& actual, const Point3& goal, double alpha) {
    if (alpha >= 1.0) return goal;
    Point3 p{};
    for (int a = 0; a < 3; ++a) p[a] = ease_scalar(actual[a], goal[a], alpha);
    return p;
}

bool is_settled(double actual_azimuth, double goal_azimuth, double actual_elevation,
                double goal_elevation, double actual_distance, double goal_distance,
                const Point3& actual_target, const Point3& goal_target, double angle_tol,
                double dist_frac) {
    if (std::abs(angle_difference(actual_azimuth, goal_azimuth)) > angle_tol) return false;
    if (std::abs(actual_elevation - goal_elevation) > angle_tol) return false;
    // The floor of 1 keeps the tolerance from vanishing on very short arms.
    const double s = std::max({std::abs(actual_distance), std::abs(goal_distance), 1.0});
    const double tolerance = s * dist_frac;
    if (std::abs(actual_distance - goal_distance) > tolerance) return false;
    for (int a = 0; a < 3; ++a)
        if (std::abs(actual_target[a] - goal_target[a]) > tolerance) return false;
    return true;
}

bool is_settled(const CameraRig& actual, const CameraRig& goal) {
    return is_settled(actual.azimuth, goal.azimuth, actual.elevation, goal.elevation,
                      actual.distance, goal.distance, actual.target, goal.target);
}

CameraRig ease_rig(const CameraRig& live, const CameraRig& goal, double elapsed_ms, double tau) {
    // With a tau of 0.33, a pause of two seconds counts as 0.1 s and closes about 26% of the gap.
    const double dt = std::min(std::max(elapsed_ms, 0.0), SMOOTHING_MAX_STEP_MS) / 1000.0;
    const double alpha = alpha_for(dt, tau);
    return {ease_angle(live.azimuth, goal.azimuth, alpha),
            ease_scalar(live.elevation, goal.elevation, alpha),
            ease_log(live.distance, goal.distance, alpha),
            ease_point(live.target, goal.target, alpha)};
}

}  // namespace solvane
