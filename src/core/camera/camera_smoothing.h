#pragma once

#include <array>
#include <string_view>

#include "core/camera/orbit_camera.h"

namespace solvane {

// First-order exponential easing of the drawn camera towards the camera a gesture asked for.
// Times are seconds.

inline constexpr double TAU_OFF = 0.0;
inline constexpr double TAU_ORTAVO = 0.33;
inline constexpr double TAU_MAX = 0.6;
inline constexpr std::string_view SCOPE_COMBO = "combo";  // only the two-button drag glides
inline constexpr std::string_view SCOPE_ALL = "all";      // all camera navigation glides
inline constexpr std::array<std::string_view, 2> SCOPES = {SCOPE_COMBO, SCOPE_ALL};
inline constexpr double SETTLE_ANGLE_TOLERANCE = 0.05;     // degrees
inline constexpr double SETTLE_DISTANCE_FRACTION = 0.001;  // of the arm length
// The longest frame step a glide takes, so that the first frame after idling does not jump.
inline constexpr double SMOOTHING_MAX_STEP_MS = 100.0;

// The fraction of the remaining gap one step of dt closes; 1 when smoothing is off.
[[nodiscard]] double alpha_for(double dt, double tau);
[[nodiscard]] double ease_scalar(double actual, double goal, double alpha);
// Along the shorter way round; the result is not wrapped.
[[nodiscard]] double ease_angle(double actual, double goal, double alpha);
// In log space, so that zooming glides evenly at any arm length.
[[nodiscard]] double ease_log(double actual, double goal, double alpha);
[[nodiscard]] Point3 ease_point(const Point3& actual, const Point3& goal, double alpha);

[[nodiscard]] bool is_settled(double actual_azimuth, double goal_azimuth, double actual_elevation,
                              double goal_elevation, double actual_distance, double goal_distance,
                              const Point3& actual_target, const Point3& goal_target,
                              double angle_tol = SETTLE_ANGLE_TOLERANCE,
                              double dist_frac = SETTLE_DISTANCE_FRACTION);
[[nodiscard]] bool is_settled(const CameraRig& actual, const CameraRig& goal);

// The live rig after one step of `elapsed_ms` towards the goal.
[[nodiscard]] CameraRig ease_rig(const CameraRig& live, const CameraRig& goal, double elapsed_ms,
                                 double tau);

}  // namespace solvane
