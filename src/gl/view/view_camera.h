#pragma once

#include <QPoint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/camera/camera_smoothing.h"
#include "core/camera/orbit_camera.h"

namespace solvane {

// A snapshot of the camera: the live rig, the saved views, the active one and fly mode.
struct CameraState {
    CameraRig rig;
    std::vector<CameraView> cameras;
    int active = 0;
    bool fly = false;
};

// The view's camera: the live rig frames are drawn from and the goal rig that navigation moves,
// which the live rig glides towards while smoothing is on; the saved views; fly mode and its
// flight. The window drives it through the view (`view.view_camera().select(1)`); switching
// camera or fly mode, restoring and smoothing tell the owning view through its hooks, which
// repaint and announce the change. Navigation steps are the view's input's: they say whether
// the view needs frames and leave the repaint to it.
class ViewCamera {
  public:
    // What the owning view does when the camera switches. Unset hooks do nothing.
    struct Hooks {
        std::function<void()> changed;            // repaint; keep frames coming while it moves
        std::function<void(int)> switched;        // this saved view is now the active one
        std::function<void(bool)> fly_switching;  // fly mode is about to turn on or off
        std::function<void(bool)> fly_switched;   // fly mode turned on or off
        // A snapshot came back; fly mode is the view's to switch (see restore).
        std::function<void(const CameraState&)> restored;
    };

    ViewCamera();
    void set_hooks(Hooks hooks) { hooks_ = std::move(hooks); }

    [[nodiscard]] const CameraRig& live() const { return live_; }
    [[nodiscard]] const CameraRig& goal() const { return goal_; }
    // Direct writes of the live rig; nothing glides towards an older goal afterwards.
    void set(std::optional<double> azimuth, std::optional<double> elevation = {},
             std::optional<double> distance = {}, std::optional<Point3> target = {});
    // Looks at a point from a fitted distance, kept above the minimum; a fit that is not finite
    // keeps the distance. False, and nothing moves, for a point that is not finite.
    bool focus(const Point3& point, double fit);
    // Keeps the target on a moving point, gliding or not.
    void follow(const Point3& point);
    // After a load: the framing's target and distance, and the default views around them.
    void frame(const SceneFraming& framing);

    // Saved views.
    [[nodiscard]] std::vector<std::string> names() const;
    [[nodiscard]] int active() const { return active_view_; }
    [[nodiscard]] bool active_locked() const;
    // Stores the live rig in the active view and switches to another, the index wrapped; the
    // index switched to, or nothing without views. A locked view ends fly mode.
    std::optional<int> select(int index);
    void cycle(int step = 1) { (void)select(active_view_ + step); }
    [[nodiscard]] CameraState state();
    // All of the snapshot but fly mode, which the owning view switches through its hook.
    void restore(const CameraState& state);

    // Fly mode. The held left button flies at a rate set by the cursor's offset from where it
    // was pressed. Turning it on leaves a locked view for the first one.
    [[nodiscard]] bool fly() const { return fly_mode_; }
    void set_fly(bool on);
    [[nodiscard]] bool flight_held() const { return flight_anchor_.has_value(); }
    void hold_flight(QPoint at);
    void steer_flight(QPoint at);
    void release_flight();
    void flight_step(double dt_ms);
    void strafe(double dx, double dy);
    void look(double dx, double dy);

    // Smoothing: the time constant, and whether only the two-button drag glides or all
    // navigation does.
    [[nodiscard]] double smoothing_tau() const { return smoothing_tau_; }
    [[nodiscard]] std::string_view smoothing_scope() const { return smoothing_scope_; }
    void set_smoothing(double tau, std::optional<std::string_view> scope = {});
    [[nodiscard]] bool settled() const;
    // One frame of the glide; true once the live rig has arrived.
    [[nodiscard]] bool glide_step(double dt_ms);

    // Navigation moves the goal rig. Each step tells whether the live rig now glides towards it
    // and so needs frames; otherwise it has arrived already.
    [[nodiscard]] bool orbit(double dx, double dy);
    [[nodiscard]] bool orbit_and_zoom(double dx, double dy);
    [[nodiscard]] bool pivot_on(const Point3& target);
    [[nodiscard]] bool pan(double dx, double dy);
    [[nodiscard]] bool wheel(double delta);

  private:
    std::optional<int> switch_to(int index);
    void changed() const {
        if (hooks_.changed) hooks_.changed();
    }
    void snap_goal() { goal_ = live_; }
    void finish_glide() { live_ = goal_; }
    void adopt_direct_writes();
    void reconcile();
    bool settle(bool two_button);

    CameraRig live_;
    CameraRig goal_;
    std::vector<CameraView> views_;
    int active_view_ = 0;
    bool fly_mode_ = false;
    std::optional<QPoint> flight_anchor_;
    std::optional<QPoint> flight_cursor_;
    double smoothing_tau_ = TAU_OFF;
    std::string_view smoothing_scope_ = SCOPE_COMBO;
    Hooks hooks_;
};

}  // namespace solvane
