/*
 * Moves the view's camera through two rigs. Navigation changes the goal, and `settle` decides
 * whether the live rig glides there or jumps; direct writes and flight change the live rig and
 * snap the goal to it. Switching views or taking a snapshot finishes a glide first, so that saved
 * views hold where the camera was heading. Hooks announce switches, while navigation only returns
 * whether more frames are needed.
 */
#include "gl/view/view_camera.h"

#include <algorithm>
#include <cmath>

#include "core/records/node.h"

namespace solvane {

namespace {

bool finite(const Point3& p) {
    return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]);
}

}  // namespace

// `live_` is declared before `views_`, so it is already built when the default views are made from
// it.
ViewCamera::ViewCamera() : views_(default_camera_views(live_, CAMERA_DEFAULT_AXIS_DISTANCE)) {}

void ViewCamera::set(std::optional<double> azimuth, std::optional<double> elevation,
                     std::optional<double> distance, std::optional<Point3> target) {
    if (azimuth) live_.azimuth = *azimuth;
    if (elevation) live_.elevation = *elevation;
    if (distance) live_.distance = *distance;
    if (target) live_.target = *target;
    snap_goal();
}

bool ViewCamera::focus(const Point3& point, double fit) {
    // A damaged position would leave the camera looking at nothing, for good.
    if (!finite(point)) return false;
    live_.target = point;
    live_.distance = std::isfinite(fit) ? std::max(fit, CAMERA_MIN_DISTANCE) : live_.distance;
    snap_goal();
    return true;
}

// Only the target is written, to both rigs, so that a glide of angles or distance under way goes
// on; snapping the goal would stop it.
void ViewCamera::follow(const Point3& point) {
    live_.target = point;
    goal_.target = point;
}

void ViewCamera::frame(const SceneFraming& framing) {
    if (framing.target) {
        live_.target = *framing.target;
        live_.distance = framing.distance;
    }
    snap_goal();
    views_ = default_camera_views(live_, framing.axis_distance);
    active_view_ = 0;
}

// ---------------------------------------------------------------------------------------------
// Saved views
// ---------------------------------------------------------------------------------------------

std::vector<std::string> ViewCamera::names() const {
    std::vector<std::string> names;
    for (const CameraView& view : views_) names.push_back(view.name);
    return names;
}

bool ViewCamera::active_locked() const {
    return !views_.empty() && views_[active_view_].locked;
}

std::optional<int> ViewCamera::select(int index) {
    const std::optional<int> selected = switch_to(index);
    if (!selected) return selected;
    // Asked after the switch, so that the new view's lock is the one that counts.
    if (active_locked() && fly_mode_) set_fly(false);
    if (hooks_.switched) hooks_.switched(*selected);
    changed();
    return selected;
}

std::optional<int> ViewCamera::switch_to(int index) {
    if (views_.empty()) return std::nullopt;
    const int count = static_cast<int>(views_.size());
    index = static_cast<int>(wrap_index(index, count));
    // The glide ends before the rig is stored, or the view being left would keep a halfway
    // position. Storing comes before `active_view_` changes, or the rig would land in the wrong
    // view.
    reconcile();
    store_rig(views_[active_view_], live_);
    active_view_ = index;
    live_ = rig_of(views_[index]);
    snap_goal();
    return index;
}

CameraState ViewCamera::state() {
    reconcile();
    if (!views_.empty()) store_rig(views_[active_view_], live_);
    return {live_, views_, active_view_, fly_mode_};
}

void ViewCamera::restore(const CameraState& state) {
    views_ = state.cameras;
    // An empty list needs its own case, as clamp with an upper bound of -1 is undefined. With
    // three views, an active index of 7 becomes 2.
    active_view_ = views_.empty() ? 0 : std::clamp(state.active, 0, int(views_.size()) - 1);
    live_ = state.rig;
    snap_goal();
    if (hooks_.switched) hooks_.switched(active_view_);
    if (hooks_.restored) hooks_.restored(state);
    changed();
}

// ---------------------------------------------------------------------------------------------
// Fly mode
// ---------------------------------------------------------------------------------------------

void ViewCamera::set_fly(bool on) {
    if (on && active_locked()) (void)select(0);
    if (on == fly_mode_) return;
    if (hooks_.fly_switching) hooks_.fly_switching(on);
    if (on)
        reconcile();
    else
        release_flight();
    fly_mode_ = on;
    if (hooks_.fly_switched) hooks_.fly_switched(on);
    changed();
}

// Anchor and cursor start equal, so the offset is zero until the cursor moves.
void ViewCamera::hold_flight(QPoint at) {
    flight_anchor_ = at;
    flight_cursor_ = at;
}

void ViewCamera::steer_flight(QPoint at) {
    flight_cursor_ = at;
}

void ViewCamera::release_flight() {
    flight_anchor_.reset();
    flight_cursor_.reset();
}

void ViewCamera::flight_step(double dt_ms) {
    if (!fly_mode_ || !flight_anchor_ || !flight_cursor_ || dt_ms <= 0.0) return;
    // The offset is a rate, not a distance: a cursor held still 30 pixels right of the anchor
    // passes 30 at every step, and 16 ms goes in as 0.016 s.
    const QPoint offset = *flight_cursor_ - *flight_anchor_;
    fly_rate_step(live_, offset.x(), offset.y(), dt_ms / 1000.0);
    snap_goal();
}

void ViewCamera::strafe(double dx, double dy) {
    fly_strafe(live_, dx, dy);
    snap_goal();
}

void ViewCamera::look(double dx, double dy) {
    fly_look(live_, dx, dy);
    snap_goal();
}

// ---------------------------------------------------------------------------------------------
// Smoothing
// ---------------------------------------------------------------------------------------------

void ViewCamera::set_smoothing(double tau, std::optional<std::string_view> scope) {
    smoothing_tau_ = std::isfinite(tau) ? std::clamp(tau, 0.0, TAU_MAX) : TAU_OFF;
    // The member is a string_view, so it takes the matching entry of SCOPES rather than the
    // caller's text, which may not live as long. An unknown scope changes nothing.
    if (scope)
        for (std::string_view known : SCOPES)
            if (*scope == known) smoothing_scope_ = known;
    if (smoothing_tau_ <= 0.0) finish_glide();
    changed();
}

bool ViewCamera::settled() const {
    return smoothing_tau_ <= 0.0 || is_settled(live_, goal_);
}

bool ViewCamera::glide_step(double dt_ms) {
    if (smoothing_tau_ <= 0.0) return false;
    live_ = ease_rig(live_, goal_, dt_ms, smoothing_tau_);
    // Once the live rig is close enough to the goal it is set to it exactly, which ends the glide.
    if (!is_settled(live_, goal_)) return false;
    finish_glide();
    return true;
}

// When nothing glides, the live rig is the truth: code outside navigation may have written it.
void ViewCamera::adopt_direct_writes() {
    if (settled()) snap_goal();
}

// With smoothing off, finishing first would overwrite a direct write with the old goal. During a
// glide adopting does nothing, and the live rig jumps to the goal.
void ViewCamera::reconcile() {
    adopt_direct_writes();
    finish_glide();
}

// With smoothing on and the scope at SCOPE_COMBO, an orbit jumps to its goal while a two-button
// drag glides; in fly mode both jump.
bool ViewCamera::settle(bool two_button) {
    const bool smoothed =
        smoothing_tau_ > 0.0 && !fly_mode_ && (two_button || smoothing_scope_ == SCOPE_ALL);
    if (!smoothed) finish_glide();
    return smoothed;
}

// ---------------------------------------------------------------------------------------------
// Navigation
// ---------------------------------------------------------------------------------------------

bool ViewCamera::orbit(double dx, double dy) {
    if (active_locked()) return false;
    adopt_direct_writes();
    solvane::orbit(goal_, dx, dy);
    return settle(false);
}

bool ViewCamera::orbit_and_zoom(double dx, double dy) {
    adopt_direct_writes();
    solvane::orbit_and_zoom(goal_, dx, dy, active_locked());
    return settle(true);
}

bool ViewCamera::pivot_on(const Point3& target) {
    adopt_direct_writes();
    goal_.target = target;
    return settle(true);
}

bool ViewCamera::pan(double dx, double dy) {
    if (active_locked()) return false;
    adopt_direct_writes();
    solvane::pan(goal_, live_, dx, dy);
    return settle(false);
}

bool ViewCamera::wheel(double delta) {
    // Flight moves the live rig itself, so nothing is left to glide towards.
    if (fly_mode_) {
        fly_wheel(live_, delta);
        snap_goal();
        return false;
    }
    adopt_direct_writes();
    wheel_zoom(goal_, delta);
    return settle(false);
}

}  // namespace solvane
