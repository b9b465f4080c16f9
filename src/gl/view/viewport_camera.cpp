// The camera side of the view: saved views, framing, focus, follow, gestures, flight and the
// glide of the live rig towards the goal rig.

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "core/spatial/scene.h"
#include "gl/view/viewport.h"

namespace solvane {

namespace {

bool finite(const Point3& p) {
    return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]);
}

double distance_between(const Point3& a, const Point3& b) {
    return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Smoothing
// ---------------------------------------------------------------------------------------------

bool Viewport::_camera_settled() const {
    return smoothing_tau_ <= 0.0 || is_settled(live_, goal_);
}

// When nothing glides, the live rig is the truth: code outside navigation may have written it.
void Viewport::_adopt_direct_writes() {
    if (_camera_settled()) _snap_goal();
}

void Viewport::_reconcile() {
    _adopt_direct_writes();
    _finish_glide();
}

void Viewport::_settle(bool two_button) {
    const bool smoothed =
        smoothing_tau_ > 0.0 && !fly_mode_ && (two_button || smoothing_scope_ == SCOPE_ALL);
    if (smoothed)
        _update_timer();
    else
        _finish_glide();
}

void Viewport::_smoothing_step(double dt_ms) {
    if (smoothing_tau_ <= 0.0) return;
    live_ = ease_rig(live_, goal_, dt_ms, smoothing_tau_);
    if (is_settled(live_, goal_)) {
        _finish_glide();
        _update_timer();
    }
}

void Viewport::set_camera_smoothing(double tau, std::optional<std::string_view> scope) {
    smoothing_tau_ = std::isfinite(tau) ? std::clamp(tau, 0.0, TAU_MAX) : TAU_OFF;
    if (scope)
        for (std::string_view known : SCOPES)
            if (*scope == known) smoothing_scope_ = known;
    if (smoothing_tau_ <= 0.0) _finish_glide();
    _update_timer();
    update();
}

// ---------------------------------------------------------------------------------------------
// Saved views
// ---------------------------------------------------------------------------------------------

void Viewport::set_camera(std::optional<double> azimuth, std::optional<double> elevation,
                          std::optional<double> distance, std::optional<Point3> target) {
    if (azimuth) live_.azimuth = *azimuth;
    if (elevation) live_.elevation = *elevation;
    if (distance) live_.distance = *distance;
    if (target) live_.target = *target;
    _snap_goal();
}

std::vector<std::string> Viewport::camera_names() const {
    std::vector<std::string> names;
    for (const CameraView& view : views_) names.push_back(view.name);
    return names;
}

bool Viewport::active_camera_locked() const {
    return !views_.empty() && views_[active_view_].locked;
}

void Viewport::select_camera(int index) {
    if (views_.empty()) return;
    const int count = static_cast<int>(views_.size());
    index = static_cast<int>(wrap_index(index, count));
    _reconcile();
    store_rig(views_[active_view_], live_);
    active_view_ = index;
    live_ = rig_of(views_[index]);
    _snap_goal();
    if (views_[index].locked && fly_mode_) set_fly_mode(false);
    emit cameraChanged(index);
    update();
}

void Viewport::cycle_camera(int step) {
    select_camera(active_view_ + step);
}

void Viewport::set_fly_mode(bool on) {
    if (on && active_camera_locked()) select_camera(0);
    if (on == fly_mode_) return;
    if (on) {
        _reconcile();
        settings_.follow_selected = false;
        set_draw_mode(false);
    } else {
        flight_anchor_.reset();
        flight_cursor_.reset();
    }
    fly_mode_ = on;
    _update_timer();
    emit flyModeChanged(on);
    update();
}

CameraState Viewport::camera_state() {
    _reconcile();
    if (!views_.empty()) store_rig(views_[active_view_], live_);
    return {live_, views_, active_view_, fly_mode_};
}

void Viewport::restore_camera_state(const CameraState& state) {
    views_ = state.cameras;
    active_view_ = views_.empty() ? 0 : std::clamp(state.active, 0, int(views_.size()) - 1);
    live_ = state.rig;
    _snap_goal();
    emit cameraChanged(active_view_);
    set_fly_mode(state.fly);
    update();
}

// ---------------------------------------------------------------------------------------------
// Framing and focus
// ---------------------------------------------------------------------------------------------

Point3 Viewport::_position_of(const Node& node) {
    if (const auto p = world_position(node.id)) return *p;
    return Point3{node.translate_x, node.translate_y, node.translate_z};
}

Point3 Viewport::_rendered_radii(const Node& node) {
    const double floor = enforce_scale_floor_ ? DEFAULT_SCALE_FLOOR : 0.0;
    Point3 radii{};
    if (node.type == NODE_TYPE_GRID && grid_is_globe(node)) {
        radii = {node.scale_x * GRID_GLOBE_RADIUS, node.scale_y * GRID_GLOBE_RADIUS,
                 node.scale_z * GRID_GLOBE_RADIUS};
    } else if (node.type == NODE_TYPE_GRID) {
        const auto half = grid_half_extents(node);
        radii = {node.scale_x * half[0], node.scale_y * half[1], node.scale_z};
    } else {
        Point3 scale{node.scale_x, node.scale_y, node.scale_z};
        if (const auto s = scene_->world_scale(node.id)) scale = {(*s)[0], (*s)[1], (*s)[2]};
        for (int a = 0; a < 3; ++a) radii[a] = scale[a] * base_scale_;
    }
    for (double& r : radii) r = std::max(r, floor);
    return radii;
}

void Viewport::_frame_on_load() {
    std::vector<Point3> points;
    for (const NodePtr& n : scene_->nodes()) {
        if (is_non_visual_type(n->type)) continue;
        const Point3 p = _position_of(*n);
        points.push_back(p);
        if (n->type == NODE_TYPE_GRID) {
            const Point3 r = _rendered_radii(*n);
            points.push_back({p[0] + r[0], p[1] + r[1], p[2]});
            points.push_back({p[0] - r[0], p[1] - r[1], p[2]});
        }
    }
    const SceneFraming framing = frame_points(points);
    if (framing.target) {
        live_.target = *framing.target;
        live_.distance = framing.distance;
    }
    _snap_goal();
    views_ = default_camera_views(live_, framing.axis_distance);
    active_view_ = 0;
    emit cameraChanged(0);
    update();
}

double Viewport::bound_radius(const Node& node) {
    const Point3 centre = _position_of(node);
    const Point3 own = _rendered_radii(node);
    double radius = std::max({own[0], own[1], own[2]});

    // parent_id 0 never names a parent, even when some node carries id 0.
    std::unordered_map<std::int64_t, std::vector<const Node*>> children;
    for (const NodePtr& n : scene_->nodes())
        if (n->parent_id != 0) children[n->parent_id].push_back(n.get());

    std::unordered_set<const Node*> visited{&node};
    std::vector<std::int64_t> pending{node.id};
    while (!pending.empty()) {
        const std::int64_t id = pending.back();
        pending.pop_back();
        const auto it = children.find(id);
        if (it == children.end()) continue;
        for (const Node* child : it->second) {
            if (!visited.insert(child).second) continue;
            if (is_non_visual_type(child->type) || child->type == NODE_TYPE_LINK) continue;
            if (child->hide != 0 && !settings_.show_hidden) continue;
            if (const auto p = world_position(child->id); p && finite(*p) && finite(centre)) {
                const Point3 r = _rendered_radii(*child);
                radius =
                    std::max(radius, distance_between(*p, centre) + std::max({r[0], r[1], r[2]}));
            }
            pending.push_back(child->id);
        }
    }
    return radius;
}

void Viewport::focus_on(const Point3& point, double radius) {
    // A damaged position would leave the camera looking at nothing, for good.
    if (!finite(point)) return;
    live_.target = point;
    const double fit = fit_distance(radius, width(), height(), settings_.stereo_mode);
    live_.distance = std::isfinite(fit) ? std::max(fit, CAMERA_MIN_DISTANCE) : live_.distance;
    _snap_goal();
    update();
}

void Viewport::focus_on_node(const Node& node) {
    focus_on(_position_of(node), bound_radius(node));
}

NodePtr Viewport::follow_node() const {
    for (const NodePtr& n : scene_->nodes())
        if (settings_.selected_node_ids.contains(n->id) && !is_non_visual_type(n->type)) return n;
    return nullptr;
}

void Viewport::_follow_step() {
    const NodePtr followed = follow_node();
    if (!followed) return;
    if (const auto p = world_position(followed->id); p && finite(*p)) {
        live_.target = *p;
        goal_.target = *p;
    }
}

// ---------------------------------------------------------------------------------------------
// Gestures
// ---------------------------------------------------------------------------------------------

void Viewport::_orbit(double dx, double dy) {
    if (active_camera_locked()) return;
    _adopt_direct_writes();
    orbit(goal_, dx, dy);
    _settle(false);
}

void Viewport::_orbit_and_zoom(double dx, double dy) {
    _adopt_direct_writes();
    orbit_and_zoom(goal_, dx, dy, active_camera_locked());
    _settle(true);
}

void Viewport::_snap_pivot() {
    if (active_camera_locked() || fly_mode_) return;
    const NodePtr followed = follow_node();
    if (!followed) return;
    const auto p = world_position(followed->id);
    if (!p || !finite(*p)) return;
    _adopt_direct_writes();
    goal_.target = *p;
    _settle(true);
}

void Viewport::_pan(double dx, double dy) {
    if (active_camera_locked()) return;
    _adopt_direct_writes();
    pan(goal_, live_, dx, dy);
    _settle(false);
}

void Viewport::_wheel(double delta) {
    if (fly_mode_) {
        fly_wheel(live_, delta);
        _snap_goal();
        return;
    }
    _adopt_direct_writes();
    wheel_zoom(goal_, delta);
    _settle(false);
}

void Viewport::_flight_step(double dt_ms) {
    if (!fly_mode_ || !flight_anchor_ || !flight_cursor_ || dt_ms <= 0.0) return;
    const QPoint offset = *flight_cursor_ - *flight_anchor_;
    fly_rate_step(live_, offset.x(), offset.y(), dt_ms / 1000.0);
    _snap_goal();
}

}  // namespace solvane
