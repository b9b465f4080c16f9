// The camera side of the view: its public camera calls, handed to the ViewCamera with the
// signals and repaints they owe the window, and what the camera needs to know of the scene:
// positions, bounds, the framing of a new scene and the followed node.

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "core/spatial/scene.h"
#include "core/spatial/visibility.h"
#include "gl/view/view_input.h"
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

// The gliding flag is the result of a camera call, such as pivot_on in _snap_pivot. Only the timer
// is brought up to date here; the repaint comes from the changed hook set in _hook_camera.
void Viewport::_after_navigation(bool gliding) {
    if (gliding) _update_timer();
}

void Viewport::_hook_camera() {
    camera_.set_hooks({
        .changed =
            [this] {
                _update_timer();
                update();
            },
        .switched = [this](int index) { emit cameraChanged(index); },
        // Fly mode claims the left button and the camera's target.
        .fly_switching =
            [this](bool on) {
                // Leaving fly mode passes straight through: neither following nor draw mode is
                // switched back on.
                if (!on) return;
                // Following must end first, or _follow_step would go on handing the node's
                // position to the camera at every frame.
                set_setting(&ViewSettings::follow_selected, false);
                input_.set_draw_mode(false);
            },
        .fly_switched = [this](bool on) { emit flyModeChanged(on); },
        .restored = [this](const CameraState& state) { camera_.set_fly(state.fly); },
    });
}

// ---------------------------------------------------------------------------------------------
// Framing and focus
// ---------------------------------------------------------------------------------------------

Point3 Viewport::_position_of(const Node& node) {
    // Without a world position the node's own translation fields stand in. The result may hold
    // non-finite numbers, so callers that measure with it have to check.
    if (const auto p = world_position(node.id)) return *p;
    return Point3{node.translate_x, node.translate_y, node.translate_z};
}

Point3 Viewport::_rendered_radii(const Node& node) {
    // With the scale floor switched off the limit is still 0, so a negative scale gives a radius
    // of 0 rather than a negative one.
    const double floor = settings_.enforce_scale_floor ? DEFAULT_SCALE_FLOOR : 0.0;
    Point3 radii{};
    if (node.type == NODE_TYPE_GRID && grid_is_globe(node)) {
        radii = {node.scale_x * GRID_GLOBE_RADIUS, node.scale_y * GRID_GLOBE_RADIUS,
                 node.scale_z * GRID_GLOBE_RADIUS};
    } else if (node.type == NODE_TYPE_GRID) {
        const auto half = grid_half_extents(node);
        // A flat grid has half extents for two axes only; its third radius is scale_z as it
        // stands. Both kinds of grid use the node's own scale, while other nodes take the world
        // scale when there is one, times base_scale.
        radii = {node.scale_x * half[0], node.scale_y * half[1], node.scale_z};
    } else {
        Point3 scale{node.scale_x, node.scale_y, node.scale_z};
        if (const auto s = scene_->world_scale(node.id)) scale = {(*s)[0], (*s)[1], (*s)[2]};
        for (int a = 0; a < 3; ++a) radii[a] = scale[a] * settings_.base_scale;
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
            // A grid adds two opposite corners as well as its centre, so that its breadth counts
            // in the framing: a centre at x 10 with radius 4 adds x 14 and x 6. Both corners keep
            // the centre's z.
            points.push_back({p[0] + r[0], p[1] + r[1], p[2]});
            points.push_back({p[0] - r[0], p[1] - r[1], p[2]});
        }
    }
    camera_.frame(frame_points(points));
    emit cameraChanged(0);
    update();
}

// Gives the radius of a sphere about the node's position that holds the node and its drawn
// descendants. Each child counts by its distance plus its largest radius: one 10 away with radii
// 1, 2 and 3 needs 13.
double Viewport::bound_radius(const Node& node) {
    const Point3 centre = _position_of(node);
    const Point3 own = _rendered_radii(node);
    double radius = std::max({own[0], own[1], own[2]});

    // parent_id 0 never names a parent, even when some node carries id 0.
    std::unordered_map<std::int64_t, std::vector<const Node*>> children;
    for (const NodePtr& n : scene_->nodes())
        if (n->parent_id != 0) children[n->parent_id].push_back(n.get());

    // Tracking visited nodes ends the walk even when parent links form a loop. Pointers are used
    // rather than ids, so two nodes that share an id are both measured.
    std::unordered_set<const Node*> visited{&node};
    std::vector<std::int64_t> pending{node.id};
    while (!pending.empty()) {
        const std::int64_t id = pending.back();
        pending.pop_back();
        const auto it = children.find(id);
        if (it == children.end()) continue;
        for (const Node* child : it->second) {
            if (!visited.insert(child).second) continue;
            // A child that is not drawn is dropped before it is queued, so nothing below it is
            // reached through it.
            if (!is_drawn_glyph(*child, settings_.show_hidden)) continue;
            if (const auto p = world_position(child->id); p && finite(*p) && finite(centre)) {
                const Point3 r = _rendered_radii(*child);
                radius =
                    std::max(radius, distance_between(*p, centre) + std::max({r[0], r[1], r[2]}));
            }
            // Queued even when its own position was missing or not finite, since its children may
            // still have usable ones.
            pending.push_back(child->id);
        }
    }
    return radius;
}

void Viewport::focus_on(const Point3& point, double radius) {
    const double fit = fit_distance(radius, width(), height(), settings_.stereo_mode);
    if (camera_.focus(point, fit)) update();
}

void Viewport::focus_on_node(const Node& node) {
    focus_on(_position_of(node), bound_radius(node));
}

// The first match in scene order wins, whatever order the nodes were selected in. Null means that
// nothing selected can be followed.
NodePtr Viewport::_follow_node() const {
    for (const NodePtr& n : scene_->nodes())
        if (settings_.selected_node_ids.contains(n->id) && !is_non_visual_type(n->type)) return n;
    return nullptr;
}

void Viewport::_follow_step() {
    const NodePtr followed = _follow_node();
    if (!followed) return;
    // Asks for the world position directly, without the fallback of _position_of: when there is
    // none the camera stays put instead of jumping to the raw translation.
    if (const auto p = world_position(followed->id); p && finite(*p)) camera_.follow(*p);
}

// Pressing the second button pivots the two-button drag about the followed node.
void Viewport::_snap_pivot() {
    if (camera_.active_locked() || camera_.fly()) return;
    const NodePtr followed = _follow_node();
    if (!followed) return;
    const auto p = world_position(followed->id);
    if (!p || !finite(*p)) return;
    _after_navigation(camera_.pivot_on(*p));
}

}  // namespace solvane
