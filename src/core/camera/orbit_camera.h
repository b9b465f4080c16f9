#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "core/base/point.h"

namespace solvane {

// The orbit rig: the eye sits `distance` away from `target` in the direction given by azimuth
// and elevation (degrees). World +Z is up; the camera never rolls.
struct CameraRig {
    double azimuth = 45.0;
    double elevation = 25.0;
    double distance = 500.0;
    Point3 target{0.0, 0.0, 0.0};
    friend bool operator==(const CameraRig&, const CameraRig&) = default;
};

inline constexpr double CAMERA_ELEVATION_LIMIT = 89.0;
inline constexpr double CAMERA_MIN_DISTANCE = 1.0;
inline constexpr double CAMERA_FOV_Y = 45.0;
inline constexpr double CAMERA_NEAR = 0.1;
inline constexpr double CAMERA_FAR = 100000.0;
inline constexpr double CAMERA_DEFAULT_AXIS_DISTANCE = 500.0;

inline constexpr double ORBIT_DEGREES_PER_PIXEL = 0.4;
inline constexpr double ORBIT_ZOOM_PER_PIXEL = 0.005;
inline constexpr double PAN_PER_PIXEL = 0.0015;  // of the arm length
inline constexpr double WHEEL_ZOOM_IN = 0.88;
inline constexpr double WHEEL_ZOOM_OUT = 1.14;

inline constexpr double FLY_RATE = 0.01;        // arm lengths per pixel per second
inline constexpr double FLY_TURN_RATE = 0.5;    // degrees per pixel per second
inline constexpr double FLY_DEAD_ZONE = 3.0;    // pixels
inline constexpr double FLY_STRAFE = 0.004;     // arm lengths per pixel
inline constexpr double FLY_WHEEL_STEP = 0.12;  // arm lengths
inline constexpr double FLY_LOOK = 0.25;        // degrees per pixel

[[nodiscard]] Point3 eye_position(const CameraRig& rig);

struct CameraBasis {
    Point3 forward, right, up;
};
[[nodiscard]] CameraBasis camera_basis(double azimuth, double elevation);

// Gestures on the goal rig. Callers keep locked views from orbiting and panning.
void orbit(CameraRig& goal, double dx, double dy);
void orbit_and_zoom(CameraRig& goal, double dx, double dy, bool locked);
void pan(CameraRig& goal, const CameraRig& live, double dx, double dy);
void wheel_zoom(CameraRig& goal, double delta);

// Flight moves the whole rig.
void reaim_about_eye(CameraRig& rig, double d_azimuth, double d_elevation);
[[nodiscard]] double fly_dead_zone(double offset);
// One step of rate flight with the cursor (ox, oy) pixels from the anchor, dt seconds.
void fly_rate_step(CameraRig& rig, double ox, double oy, double dt);
void fly_look(CameraRig& rig, double dx, double dy);
void fly_strafe(CameraRig& rig, double dx, double dy);
void fly_wheel(CameraRig& rig, double delta);

// The arm length that fits a sphere of `radius` in a view of w × h logical pixels.
[[nodiscard]] double fit_distance(double radius, int width, int height, bool stereo);

// Framing a loaded scene on the given points (positions and World Grid corners).
struct SceneFraming {
    std::optional<Point3> target;  // nothing when there was no usable point
    double distance = 0.0;
    double axis_distance = CAMERA_DEFAULT_AXIS_DISTANCE;
};
// Points with a coordinate that is not finite are ignored.
[[nodiscard]] SceneFraming frame_points(const std::vector<Point3>& points);

// A saved camera view.
struct CameraView {
    std::string name;
    double azimuth = 0.0;
    double elevation = 0.0;
    double distance = 0.0;
    Point3 target{0.0, 0.0, 0.0};
    bool locked = false;
    friend bool operator==(const CameraView&, const CameraView&) = default;
};
[[nodiscard]] std::vector<CameraView> default_camera_views(const CameraRig& main,
                                                           double axis_distance);
[[nodiscard]] CameraRig rig_of(const CameraView& view);
void store_rig(CameraView& view, const CameraRig& rig);

// One eye of the side-by-side stereo pair: lateral offset and off-axis frustum.
struct StereoEye {
    double offset = 0.0;
    double left = 0.0, right = 0.0, bottom = 0.0, top = 0.0;
};
[[nodiscard]] StereoEye stereo_eye(const CameraRig& rig, double separation_pct, bool left_eye,
                                   int eye_width, int height);
// The eye displaced sideways by a stereo offset.
[[nodiscard]] Point3 offset_eye(const CameraRig& rig, double offset);

// Culling against the view frustum. Matrices are row-major.
using RowMatrix4 = std::array<double, 16>;
using Plane = std::array<double, 4>;
// The camera matrices of a single-eye frame, as gluPerspective and gluLookAt build them.
[[nodiscard]] RowMatrix4 projection_matrix(double aspect);
[[nodiscard]] RowMatrix4 view_matrix(const CameraRig& rig);
[[nodiscard]] std::array<Plane, 6> frustum_planes(const RowMatrix4& projection,
                                                  const RowMatrix4& modelview);
[[nodiscard]] bool sphere_outside(const std::array<Plane, 6>& planes, const Point3& centre,
                                  double radius);

// Whether the image of the ball of `radius` about the local origin under an affine map
// (world = columns · local + translation) lies wholly outside: an exact ellipsoid test.
[[nodiscard]] bool mapped_ball_outside(const std::array<Plane, 6>& planes,
                                       const std::array<Point3, 3>& columns,
                                       const Point3& translation, double radius);

// A block of framebuffer pixels: columns [x0, x1) and rows [y0, y1), rows counted from the bottom
// of a viewport of `width` × `height` pixels.
struct PixelWindow {
    double x0 = 0.0, y0 = 0.0, x1 = 0.0, y1 = 0.0;
};
// The frustum planes of the part of a view that a pixel window sees: the projection narrowed to
// the window (the arithmetic of gluPickMatrix), with the same near and far planes.
[[nodiscard]] std::array<Plane, 6> pixel_window_planes(const RowMatrix4& projection,
                                                       const RowMatrix4& modelview, int width,
                                                       int height, const PixelWindow& window);

}  // namespace solvane
