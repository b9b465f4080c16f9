#pragma once

#include <QPoint>
#include <QSet>
#include <array>
#include <optional>
#include <utility>
#include <vector>

#include "core/editing/gizmo_drag.h"
#include "core/records/node.h"
#include "gl/render/frame_context.h"

class QKeyEvent;
class QMouseEvent;
class QWheelEvent;

namespace solvane {

class Viewport;

// The view's input: key dispatch through the command registry, click and drag rules, the
// rubber band, free-form Move / Rotate / Size drags, the transform gizmo's hover and handle
// drags, and Draw Mode's strokes. It owns the state of the gesture under way; the view hands it
// every Qt event and draws what it reports (the band, the hovered or dragged handle).
class ViewInput {
  public:
    explicit ViewInput(Viewport& view) : view_(view) {}

    // Draw Mode: left clicks and drags stamp instead of selecting.
    [[nodiscard]] bool draw_mode() const { return draw_mode_; }
    void set_draw_mode(bool on);
    // Where the cursor at (x, y) meets the grid's drawing plane draw_z above it, in the grid's
    // (longitude, latitude); nothing before the first frame, in stereo, or off the plane.
    [[nodiscard]] std::optional<std::array<double, 2>> draw_plane_hit(double x, double y,
                                                                      const Node& grid,
                                                                      double draw_z) const;

    // The transform gizmo sits on the first selected node in scene order that a transform moves
    // (not a World or Camera row, not a link); null when there is none.
    [[nodiscard]] NodePtr gizmo_node() const;
    [[nodiscard]] std::optional<int> gizmo_hover() const { return gizmo_hover_; }
    // Where the handles are drawn in widget pixels, as hit tests see them; nothing without
    // handles or before the first frame.
    [[nodiscard]] std::optional<std::array<ScreenPolyline, 3>> gizmo_screen_handles() const;
    [[nodiscard]] bool gizmo_dragging() const { return gizmo_drag_.has_value(); }

    // What a frame draws of the gesture: the handles with the active one, the band's corners.
    [[nodiscard]] std::optional<GizmoHandles> gizmo_handles() const;
    [[nodiscard]] std::optional<std::array<QPoint, 2>> rubber_band() const;
    [[nodiscard]] bool banding() const { return rubber_band_; }

    // The view's Qt events. Each returns normally or throws; the view guards them and drops a
    // gesture whose step failed (abandon).
    bool key(QKeyEvent* event);
    void press(QMouseEvent* event);
    void release(QMouseEvent* event);
    void move(QMouseEvent* event);
    void double_click(QMouseEvent* event);
    void wheel(QWheelEvent* event);
    void leave();
    void abandon();

  private:
    void _click(QPoint at, Qt::KeyboardModifiers modifiers);
    void _set_flight_anchor_from(Qt::MouseButtons buttons, QPoint at);
    // Changes of the selection's fields: pixels of a free-form drag, or field units (degrees,
    // scale factors, translate units) of a handle drag.
    void _manipulate(const std::vector<std::pair<int, double>>& changes, bool field_form = false);

    // Gizmo (view_input_gizmo.cpp).
    [[nodiscard]] std::optional<GizmoFrame> _gizmo_frame() const;
    [[nodiscard]] std::optional<int> _gizmo_hit(QPoint at) const;
    void _update_gizmo_hover(QPoint at);
    bool _begin_gizmo_drag(QPoint at);
    void _gizmo_drag_step(QPoint at);
    void _end_gizmo_drag(QPoint at);
    [[nodiscard]] Vec3 _undisplaced_eye() const;

    Viewport& view_;
    std::optional<int> gizmo_hover_;
    std::optional<GizmoDrag> gizmo_drag_;
    bool draw_mode_ = false;
    std::optional<QPoint> stroke_point_;
    QPoint last_pos_;
    QPoint press_pos_;
    std::optional<Qt::MouseButton> drag_button_;
    bool moved_ = false;
    bool two_buttons_ = false;
    bool rubber_band_ = false;
    std::optional<QPoint> band_start_;
    std::optional<QPoint> band_end_;
};

}  // namespace solvane
