/*
 * Computes everything the view needs from an orbit rig: a target point, two angles in degrees and
 * an arm length, with z up. The eye is not stored but derived from these, so moving the target
 * carries the eye along. Orbit gestures swing or stretch the arm about the target, while the fly
 * gestures shift the target or swing it about the eye. The view matrix is built from eye_position
 * and camera_basis, and the culling tests take the planes that frustum_planes extracts from the
 * projection and modelview matrices.
 */
#include "core/camera/orbit_camera.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace solvane {

namespace {

double radians(double degrees) {
    return degrees * std::numbers::pi / 180.0;
}

void move_by(CameraRig& rig, const Point3& direction, double amount) {
    for (int a = 0; a < 3; ++a) rig.target[a] += direction[a] * amount;
}

double clamp_elevation(double elevation) {
    return std::clamp(elevation, -CAMERA_ELEVATION_LIMIT, CAMERA_ELEVATION_LIMIT);
}

}  // namespace

Point3 eye_position(const CameraRig& rig) {
    const double az = radians(rig.azimuth), el = radians(rig.elevation);
    const Point3 arm{std::cos(el) * std::cos(az), std::cos(el) * std::sin(az), std::sin(el)};
    return {rig.target[0] + rig.distance * arm[0], rig.target[1] + rig.distance * arm[1],
            rig.target[2] + rig.distance * arm[2]};
}

// The three axes come out at unit length and at right angles, so callers need not normalise them.
// At azimuth 0 and elevation 0, forward is (-1, 0, 0), right is (0, 1, 0) and up is (0, 0, 1).
// Right stays level at any elevation.
CameraBasis camera_basis(double azimuth, double elevation) {
    const double az = radians(azimuth), el = radians(elevation);
    return {{-std::cos(el) * std::cos(az), -std::cos(el) * std::sin(az), -std::sin(el)},
            {-std::sin(az), std::cos(az), 0.0},
            {-std::cos(az) * std::sin(el), -std::sin(az) * std::sin(el), std::cos(el)}};
}

void orbit(CameraRig& goal, double dx, double dy) {
    goal.azimuth -= ORBIT_DEGREES_PER_PIXEL * dx;
    goal.elevation = clamp_elevation(goal.elevation + ORBIT_DEGREES_PER_PIXEL * dy);
}

void orbit_and_zoom(CameraRig& goal, double dx, double dy, bool locked) {
    if (!locked) goal.azimuth -= ORBIT_DEGREES_PER_PIXEL * dx;
    // Scaling the arm makes a pixel of drag feel the same near and far. The minimum also catches a
    // factor that a large drag takes to zero or below.
    goal.distance =
        std::max(CAMERA_MIN_DISTANCE, goal.distance * (1.0 + ORBIT_ZOOM_PER_PIXEL * dy));
}

// The directions and speed come from the live rig, which is what the user sees, but the shift goes
// to the goal, which may be ahead of it during a glide.
void pan(CameraRig& goal, const CameraRig& live, double dx, double dy) {
    const CameraBasis basis = camera_basis(live.azimuth, live.elevation);
    const double speed = live.distance * PAN_PER_PIXEL;
    for (int a = 0; a < 3; ++a) goal.target[a] += speed * (-dx * basis.right[a] + dy * basis.up[a]);
}

void wheel_zoom(CameraRig& goal, double delta) {
    // Only the sign of delta counts, not its size.
    goal.distance =
        std::max(CAMERA_MIN_DISTANCE, goal.distance * (delta > 0 ? WHEEL_ZOOM_IN : WHEEL_ZOOM_OUT));
}

void reaim_about_eye(CameraRig& rig, double d_azimuth, double d_elevation) {
    // The eye must be taken before the angles change. The target is then put back one arm length
    // in front of it, which is eye_position solved for the target.
    const Point3 eye = eye_position(rig);
    rig.azimuth += d_azimuth;
    // A turn without tilt leaves the elevation untouched, even one outside the limits.
    if (d_elevation != 0.0) rig.elevation = clamp_elevation(rig.elevation + d_elevation);
    const double az = radians(rig.azimuth), el = radians(rig.elevation);
    rig.target = {eye[0] - rig.distance * std::cos(el) * std::cos(az),
                  eye[1] - rig.distance * std::cos(el) * std::sin(az),
                  eye[2] - rig.distance * std::sin(el)};
}

// Subtracting the zone's width makes the speed grow from zero at its edge instead of jumping
// there.
double fly_dead_zone(double offset) {
    if (offset > FLY_DEAD_ZONE) return offset - FLY_DEAD_ZONE;
    if (offset < -FLY_DEAD_ZONE) return offset + FLY_DEAD_ZONE;
    return 0.0;
}

void fly_rate_step(CameraRig& rig, double ox, double oy, double dt) {
    if (dt <= 0.0) return;
    const double forward = fly_dead_zone(oy);
    const double turn = fly_dead_zone(ox);
    if (forward != 0.0) {
        const double az = radians(rig.azimuth);
        // The heading ignores the elevation, so flying forward while looking down keeps the eye at
        // its height.
        const Point3 heading{-std::cos(az), -std::sin(az), 0.0};
        // The lower bound of 1 keeps the flight moving when the arm is very short.
        move_by(rig, heading, -forward * std::max(rig.distance, 1.0) * FLY_RATE * dt);
    }
    if (turn != 0.0) reaim_about_eye(rig, -turn * FLY_TURN_RATE * dt, 0.0);
}

void fly_look(CameraRig& rig, double dx, double dy) {
    reaim_about_eye(rig, -FLY_LOOK * dx, FLY_LOOK * dy);
}

// The signs are opposite to those in pan: there the scene follows the drag, here the camera itself
// does.
void fly_strafe(CameraRig& rig, double dx, double dy) {
    const double speed = std::max(rig.distance, 1.0) * FLY_STRAFE;
    const CameraBasis basis = camera_basis(rig.azimuth, rig.elevation);
    move_by(rig, basis.right, dx * speed);
    move_by(rig, basis.up, -dy * speed);
}

void fly_wheel(CameraRig& rig, double delta) {
    const CameraBasis basis = camera_basis(rig.azimuth, rig.elevation);
    // The arm keeps its length, so successive steps are equally long and the eye can pass the
    // point it was aimed at.
    move_by(rig, basis.forward, (delta > 0 ? 1.0 : -1.0) * rig.distance * FLY_WHEEL_STEP);
}

double fit_distance(double radius, int width, int height, bool stereo) {
    double w = std::max(width, 1);
    const double h = std::max(height, 1);
    // Side by side, each eye gets half the width.
    if (stereo && w >= 2) w = std::floor(w / 2.0);
    const double a = radians(CAMERA_FOV_Y / 2.0);
    const double b = std::atan(std::tan(a) * w / h);
    // A sphere touches the edges of a cone of half angle a at radius / sin(a), so the narrower of
    // the two directions decides. With a half angle of 30 degrees, a radius of 10 gives 10 * 1.3 /
    // 0.5 = 26.
    return radius * 1.3 / std::sin(std::min(a, b));
}

SceneFraming frame_points(const std::vector<Point3>& points) {
    SceneFraming framing;
    // The inverted box lets the first finite point set both corners.
    Point3 low{INFINITY, INFINITY, INFINITY}, high{-INFINITY, -INFINITY, -INFINITY};
    double farthest = 0.0;
    bool any = false;
    for (const Point3& p : points) {
        // One infinite coordinate would make the centre and the distances useless.
        if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2])) continue;
        any = true;
        for (int a = 0; a < 3; ++a) {
            low[a] = std::min(low[a], p[a]);
            high[a] = std::max(high[a], p[a]);
        }
        farthest = std::max(farthest, std::hypot(p[0], p[1], p[2]));
    }
    if (!any) return framing;
    double span = 0.0;
    Point3 centre{};
    for (int a = 0; a < 3; ++a) {
        centre[a] = (low[a] + high[a]) / 2.0;
        span = std::max(span, high[a] - low[a]);
    }
    framing.target = centre;
    // A span of 100 gives 150, while a single point, with no span at all, gets 50.
    framing.distance = std::max(1.5 * span, 50.0);
    // This is measured from the origin, not from the centre, because the axis views aim at the
    // origin.
    framing.axis_distance = std::max(1.5 * farthest, 50.0);
    return framing;
}

std::vector<CameraView> default_camera_views(const CameraRig& main, double axis_distance) {
    return {{"Main", main.azimuth, main.elevation, main.distance, main.target, false},
            {"+X View", 0.0, 0.0, axis_distance, {0, 0, 0}, true},
            {"+Y View", 90.0, 0.0, axis_distance, {0, 0, 0}, true},
            {"+Z View", 0.0, 89.0, axis_distance, {0, 0, 0}, true}};
}

CameraRig rig_of(const CameraView& view) {
    return {view.azimuth, view.elevation, view.distance, view.target};
}

// The view's other fields, such as its name, stay as they were.
void store_rig(CameraView& view, const CameraRig& rig) {
    view.azimuth = rig.azimuth;
    view.elevation = rig.elevation;
    view.distance = rig.distance;
    view.target = rig.target;
}

StereoEye stereo_eye(const CameraRig& rig, double separation_pct, bool left_eye, int eye_width,
                     int height) {
    const double separation = rig.distance * separation_pct / 100.0;
    StereoEye eye;
    eye.offset = left_eye ? separation / 2.0 : -separation / 2.0;
    const double half_height = CAMERA_NEAR * std::tan(radians(CAMERA_FOV_Y / 2.0));
    const double half_width = half_height * double(eye_width) / std::max(height, 1);
    // By similar triangles, the window shifts against the eye's offset so that both eyes' pictures
    // coincide at the target's depth. An offset of 2 at distance 100 shifts it by -0.02 *
    // CAMERA_NEAR.
    const double shift = -eye.offset * CAMERA_NEAR / std::max(rig.distance, 1e-6);
    eye.left = shift - half_width;
    eye.right = shift + half_width;
    eye.bottom = -half_height;
    eye.top = half_height;
    return eye;
}

Point3 offset_eye(const CameraRig& rig, double offset) {
    const Point3 eye = eye_position(rig);
    const double az = radians(rig.azimuth);
    return {eye[0] - offset * std::sin(az), eye[1] + offset * std::cos(az), eye[2]};
}

// Clip w becomes -z, as the camera looks down its negative z axis. After the division, depth runs
// from -1 at the near plane to 1 at the far one. The aspect must not be zero.
RowMatrix4 projection_matrix(double aspect) {
    const double f = 1.0 / std::tan(radians(CAMERA_FOV_Y / 2.0));
    const double n = CAMERA_NEAR, far = CAMERA_FAR;
    return {f / aspect, 0, 0,  0, 0, f, 0, 0, 0, 0, (far + n) / (n - far), 2 * far * n / (n - far),
            0,          0, -1, 0};
}

RowMatrix4 view_matrix(const CameraRig& rig) {
    const Point3 eye = eye_position(rig);
    const CameraBasis b = camera_basis(rig.azimuth, rig.elevation);
    RowMatrix4 m{};
    const std::array<Point3, 3> rows{b.right, b.up,
                                     Point3{-b.forward[0], -b.forward[1], -b.forward[2]}};
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) m[r * 4 + c] = rows[r][c];
        // The last column brings the eye to the origin: it is minus the eye's coordinate along
        // each camera axis.
        m[r * 4 + 3] = -(rows[r][0] * eye[0] + rows[r][1] * eye[1] + rows[r][2] * eye[2]);
    }
    m[15] = 1.0;
    return m;
}

// A point is inside when -w <= x, y, z <= w in clip space, so each plane is row 3 plus or minus
// one of the other rows. The normals point inward, and the planes are in the coordinates that
// modelview takes as input.
std::array<Plane, 6> frustum_planes(const RowMatrix4& projection, const RowMatrix4& modelview) {
    RowMatrix4 m{};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            for (int k = 0; k < 4; ++k)
                m[r * 4 + c] += projection[r * 4 + k] * modelview[k * 4 + c];
    auto row = [&](int r, int c) { return m[r * 4 + c]; };
    std::array<Plane, 6> planes{};
    for (int i = 0; i < 6; ++i) {
        const int r = i / 2;
        const double sign = i % 2 == 0 ? 1.0 : -1.0;
        Plane p{};
        for (int c = 0; c < 4; ++c) p[c] = row(3, c) + sign * row(r, c);
        // At unit length, a plane's value at a point is its signed distance, which the tests below
        // compare with radii.
        double length = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
        if (length < 1e-12) length = 1.0;
        for (double& v : p) v /= length;
        planes[i] = p;
    }
    return planes;
}

// One plane with the whole sphere behind it is enough. A sphere beyond a corner may still count as
// not outside, which costs a needless draw but never drops a visible one.
bool sphere_outside(const std::array<Plane, 6>& planes, const Point3& c, double radius) {
    return std::any_of(planes.begin(), planes.end(), [&](const Plane& p) {
        return p[0] * c[0] + p[1] * c[1] + p[2] * c[2] + p[3] < -radius;
    });
}

bool mapped_ball_outside(const std::array<Plane, 6>& planes, const std::array<Point3, 3>& columns,
                         const Point3& translation, double radius) {
    // The ellipsoid reaches radius × |Aᵀn| along a plane's normal n.
    return std::any_of(planes.begin(), planes.end(), [&](const Plane& p) {
        const double centre =
            p[0] * translation[0] + p[1] * translation[1] + p[2] * translation[2] + p[3];
        // With the centre on the inner side, this plane cannot exclude the ball. It also makes the
        // squared comparison below valid, since that loses the sign.
        if (centre >= 0.0) return false;
        double reach_squared = 0.0;
        for (const Point3& c : columns) {
            const double along = p[0] * c[0] + p[1] * c[1] + p[2] * c[2];
            reach_squared += along * along;
        }
        // If the columns stretch by 2 along the normal, a radius of 3 reaches 6, so a centre at -7
        // is outside: 49 > 36.
        return centre * centre > radius * radius * reach_squared;
    });
}

std::array<Plane, 6> pixel_window_planes(const RowMatrix4& projection, const RowMatrix4& modelview,
                                         int width, int height, const PixelWindow& window) {
    // Normalised device x of the window spans [nx0, nx1]; the narrowing maps it onto [-1, 1].
    auto narrowing = [](double lo, double hi, int size) {
        const double extent = std::max(static_cast<double>(std::max(size, 1)), 1e-12);
        const double n0 = 2.0 * lo / extent - 1.0, n1 = 2.0 * hi / extent - 1.0;
        const double span = std::max(n1 - n0, 1e-12);
        // For pixels 200 to 400 of 800, the window spans -0.5 to 0, so the scale is 4 and the
        // shift 1, which gives -1 and 1.
        return std::array<double, 2>{2.0 / span, -(n0 + n1) / span};
    };
    const auto [sx, tx] = narrowing(window.x0, window.x1, width);
    const auto [sy, ty] = narrowing(window.y0, window.y1, height);
    // Clip x' = sx·x + tx·w and y' = sy·y + ty·w: rows 0 and 1 mix in row 3.
    RowMatrix4 narrowed = projection;
    // Rows 2 and 3 stay as they are, so the near and far planes are those of the full view.
    for (int c = 0; c < 4; ++c) {
        narrowed[c] = sx * projection[c] + tx * projection[12 + c];
        narrowed[4 + c] = sy * projection[4 + c] + ty * projection[12 + c];
    }
    return frustum_planes(narrowed, modelview);
}

}  // namespace solvane
