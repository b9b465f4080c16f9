// The input side of the view: key dispatch, click and drag rules, free-form Move / Rotate /
// Size drags and the draw limit.

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <algorithm>
#include <array>
#include <climits>
#include <iostream>

#include "core/editing/draw_stamp.h"
#include "core/editing/manipulation.h"
#include "core/spatial/scene.h"
#include "core/spatial/visibility.h"
#include "gl/document/scene_document.h"
#include "gl/view/viewport.h"

namespace solvane {

namespace {

// Returns a reference into the node, so _manipulate can read and change the field in place. Axis 0
// is x, 1 is y and any other value falls through to z, so callers must pass 0 to 2. Size leaves
// the switch and is served by the last return.
double& manipulated_field(Node& n, GizmoMode mode, int axis) {
    switch (mode) {
        case GizmoMode::Move:
            return axis == 0 ? n.translate_x : axis == 1 ? n.translate_y : n.translate_z;
        case GizmoMode::Rotate:
            return axis == 0 ? n.rotate_x : axis == 1 ? n.rotate_y : n.rotate_z;
        case GizmoMode::Size:
            break;
    }
    return axis == 0 ? n.scale_x : axis == 1 ? n.scale_y : n.scale_z;
}

// Counts are kept in 64 bits but the signal carries int. Capping before the cast keeps a huge
// count from wrapping: 3,000,000,000 is sent as 2,147,483,647.
int as_signal_count(std::int64_t n) {
    return static_cast<int>(std::min<std::int64_t>(n, INT_MAX));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Qt entry points: nothing thrown may reach the event loop.
// ---------------------------------------------------------------------------------------------

bool Viewport::event(QEvent* e) {
    // What the user moves by hand: the next frames may be interactive ones.
    switch (e->type()) {
        case QEvent::MouseMove:
            // A rubber band moves nothing of the scene: its frames are drawn over the settled one.
            if (static_cast<QMouseEvent*>(e)->buttons() != Qt::NoButton && !rubber_band_)
                input_motion_ = true;
            break;
        case QEvent::Wheel:
            input_motion_ = true;
            break;
        case QEvent::KeyPress:
            key_input_ = true;
            break;
        default:
            break;
    }
    // Tab and Shift+Tab walk the hierarchy; Qt's focus traversal must not see them first.
    if (e->type() == QEvent::KeyPress) {
        auto* press = static_cast<QKeyEvent*>(e);
        // Qt reports Shift+Tab as Key_Backtab, so both codes have to be tested.
        if (press->key() == Qt::Key_Tab || press->key() == Qt::Key_Backtab) {
            (void)_key(press);
            // Reported as handled even when no command is bound, otherwise an unbound Tab would
            // still move the focus.
            return true;
        }
    }
    // The base class dispatches to the handlers below, so the motion and key flags are already set
    // when those run.
    return QOpenGLWidget::event(e);
}

void Viewport::keyPressEvent(QKeyEvent* e) {
    // A key without a command goes to the base class, which ignores it so that a parent widget can
    // still use it.
    if (!_key(e)) QOpenGLWidget::keyPressEvent(e);
}

// A gesture whose step failed is dropped whole, so that the next press starts clean instead of
// inheriting a half-finished band, stroke or drag.
void Viewport::mousePressEvent(QMouseEvent* e) {
    if (!_run_guarded("mouse press", [&] { _press(e); })) _abandon_gesture();
}

void Viewport::mouseReleaseEvent(QMouseEvent* e) {
    if (!_run_guarded("mouse release", [&] { _release(e); })) _abandon_gesture();
}

void Viewport::mouseMoveEvent(QMouseEvent* e) {
    if (!_run_guarded("mouse move", [&] { _move(e); })) _abandon_gesture();
}

void Viewport::mouseDoubleClickEvent(QMouseEvent* e) {
    if (!_run_guarded("double click", [&] { _double_click(e); })) _abandon_gesture();
}

// Clears the state of each kind of gesture at once, whichever one failed, and ends the document's
// gesture so that later edits do not join it. The flight is released before the timer is updated.
// That update is guarded separately because this runs after the failed step's own guard has
// returned.
void Viewport::_abandon_gesture() {
    if (document_ != nullptr) document_->end_gesture();
    gizmo_drag_.reset();
    drag_button_.reset();
    moved_ = false;
    two_buttons_ = false;
    rubber_band_ = false;
    band_start_.reset();
    band_end_.reset();
    stroke_point_.reset();
    camera_.release_flight();
    if (draw_mode_)
        setCursor(Qt::CrossCursor);
    else
        unsetCursor();
    _run_guarded("timer", [this] { _update_timer(); });
    update();
}

void Viewport::wheelEvent(QWheelEvent* e) {
    // A wheel turn keeps no state between events, so a failure here has no gesture to abandon.
    _run_guarded("wheel", [&] {
        _after_navigation(camera_.wheel(e->angleDelta().y()));
        update();
    });
}

// ---------------------------------------------------------------------------------------------
// Keys
// ---------------------------------------------------------------------------------------------

bool Viewport::_key(QKeyEvent* e) {
    // The key counts as handled once a command is found, even if running it fails. Otherwise a
    // failing shortcut would also be passed on to the base class.
    const Command* command = commands_->for_key(e->key(), e->modifiers());
    if (command == nullptr) return false;
    (void)_run_guarded("key", command->run);
    return true;
}

void Viewport::_step_draw_limit(double factor) {
    std::int64_t total = 0;
    for (const NodePtr& n : scene_->nodes())
        if (counts_toward_draw_limit(*n, settings_.show_hidden)) ++total;
    // With nothing to count there is no total to step from, so the limit stays as it was and no
    // signal is sent.
    if (total == 0) return;
    draw_limit_ = next_draw_limit(draw_limit_, total, factor);
    // An empty limit is reported as the total: with 500 counted nodes and no limit the signal
    // carries 500 and 500.
    emit drawLimitChanged(as_signal_count(draw_limit_.value_or(total)), as_signal_count(total));
    update();
}

void Viewport::set_draw_mode(bool on) {
    // Asking for the current mode again does nothing, so drawModeChanged is sent on real changes
    // only.
    if (on == draw_mode_) return;
    // Both modes claim the left button.
    if (on) camera_.set_fly(false);
    draw_mode_ = on;
    if (stroke_point_) {
        // Leaving in the middle of a stroke (D or Esc with the button held) ends the stroke
        // here: its stamps are one step and reported, and the later release is no click.
        stroke_point_.reset();
        drag_button_.reset();
        moved_ = false;
        emit drawStrokeFinished();
    }
    if (on)
        setCursor(Qt::CrossCursor);
    else
        unsetCursor();
    emit drawModeChanged(on);
    update();
}

std::optional<std::array<double, 2>> Viewport::draw_plane_hit(double x, double y, const Node& grid,
                                                              double draw_z) {
    // The ray is built from the kept matrices, not from the live camera. Until some have been kept
    // there is no hit to give.
    if (!kept_matrices_) return {};
    const auto ray = screen_ray(as_matrix(kept_matrices_->modelview),
                                as_matrix(kept_matrices_->projection), x, y, width(), height());
    const auto position = scene_->world_pos(grid.id);
    const auto basis = scene_->basis_matrices(grid.id);
    // Gives no hit when the ray cannot be built or the scene has no position or basis for the
    // grid's id.
    if (!ray || !position || !basis) return {};
    return grid_hit(*ray, *position, basis->world_basis, grid_center(grid), draw_z);
}

// ---------------------------------------------------------------------------------------------
// Mouse
// ---------------------------------------------------------------------------------------------

void Viewport::_set_flight_anchor_from(Qt::MouseButtons buttons, QPoint at) {
    // Compares the whole button set instead of testing one bit: left held alone anchors the
    // flight, while left with right, or no button, releases it.
    if (buttons == Qt::LeftButton)
        camera_.hold_flight(at);
    else
        camera_.release_flight();
}

void Viewport::_press(QMouseEvent* e) {
    const QPoint pos = e->position().toPoint();
    const Qt::MouseButtons buttons = e->buttons();
    const Qt::KeyboardModifiers mods = e->modifiers();
    // The order of these tests decides who owns the press: gizmo, then rubber band, then draw
    // stroke, then camera or manipulation drag. A gizmo hit wins even with Shift held or in draw
    // mode.
    if (e->button() == Qt::LeftButton && _begin_gizmo_drag(pos)) return;
    if (e->button() == Qt::LeftButton && (mods & Qt::ShiftModifier) && !settings_.stereo_mode) {
        rubber_band_ = true;
        band_start_ = pos;
        band_end_ = pos;
        setCursor(Qt::CrossCursor);
        return;
    }
    // Ctrl is let through to the ordinary press, so that Ctrl+click still reaches _click and adds
    // to the selection while draw mode is on.
    if (e->button() == Qt::LeftButton && !(mods & Qt::ControlModifier) && draw_mode_ &&
        !settings_.stereo_mode) {
        stroke_point_ = pos;
        drag_button_ = Qt::LeftButton;
        moved_ = false;
        // The first stamp is placed on the press itself; _move asks for the later ones once the
        // pointer has gone far enough from stroke_point_.
        emit drawStampRequested(static_cast<float>(pos.x()), static_cast<float>(pos.y()));
        return;
    }
    last_pos_ = pos;
    press_pos_ = pos;
    drag_button_ = e->button();
    moved_ = false;
    const bool both = (buttons & Qt::LeftButton) && (buttons & Qt::RightButton);
    // Snaps on the change from fewer buttons to both, so pressing the middle button while left and
    // right are held does not move the pivot again.
    if (both && !two_buttons_) _snap_pivot();
    two_buttons_ = both;
    if (camera_.fly()) {
        _set_flight_anchor_from(buttons, pos);
        _update_timer();
    }
}

void Viewport::_release(QMouseEvent* e) {
    const QPoint pos = e->position().toPoint();
    const Qt::MouseButtons buttons = e->buttons();
    const Qt::KeyboardModifiers mods = e->modifiers();
    const bool left_released = e->button() == Qt::LeftButton;
    if (gizmo_drag_ && left_released) {
        _end_gizmo_drag(pos);
        return;
    }
    if (rubber_band_ && left_released) {
        if (draw_mode_)
            setCursor(Qt::CrossCursor);
        else
            unsetCursor();
        // The band must exceed 2 pixels in at least one direction. From (10,10) to (12,12) nothing
        // is emitted and the selection stays; to (13,10) the nodes inside are picked. The end
        // point is the one _move stored last, not the release position.
        if (band_start_ && band_end_ &&
            (std::abs(band_end_->x() - band_start_->x()) > 2 ||
             std::abs(band_end_->y() - band_start_->y()) > 2)) {
            const QSet<qint64> ids = _pick_nodes_in_rect(band_start_->x(), band_start_->y(),
                                                         band_end_->x(), band_end_->y());
            if (mods & Qt::ControlModifier)
                emit nodesSelectedAdditive(ids);
            else
                emit nodesSelected(ids);
        }
        rubber_band_ = false;
        band_start_.reset();
        band_end_.reset();
        update();
        return;
    }
    if (stroke_point_ && left_released) {
        // Cleared before the signal goes out, so a slot that turns draw mode off finds no open
        // stroke and does not report the end a second time.
        stroke_point_.reset();
        drag_button_.reset();
        moved_ = false;
        emit drawStrokeFinished();
        return;
    }
    // A click needs a left press that stayed under the drag threshold. If another button was
    // pressed after it, drag_button_ names that one and no click results.
    if (!moved_ && drag_button_ == Qt::LeftButton && left_released) _click(pos, mods);
    // Closes the undo entry that the steps of _manipulate were gathered in; the next drag starts a
    // new one.
    if (document_ != nullptr) document_->end_gesture();

    drag_button_.reset();
    // On a release, buttons holds what is still down. The drag passes to the first of left, right
    // and middle still held. moved_ is kept meanwhile, so after a drag with left and right,
    // letting go of right and then left is not taken for a click.
    for (Qt::MouseButton b : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton})
        if (buttons & b) {
            drag_button_ = b;
            break;
        }
    if (!drag_button_) moved_ = false;
    two_buttons_ = (buttons & Qt::LeftButton) && (buttons & Qt::RightButton);
    if (camera_.fly()) {
        _set_flight_anchor_from(buttons, pos);
        _update_timer();
    }
}

// Ctrl is tested first and wins over Alt. Alt on a node selects it and also activates its link. A
// plain miss sends an empty set, which clears the selection, while a miss with Ctrl or Alt leaves
// it alone.
void Viewport::_click(QPoint at, Qt::KeyboardModifiers mods) {
    const NodePtr node = _pick_node(at.x(), at.y());
    std::cout << "[pick] (" << at.x() << "," << at.y() << ") -> "
              << (node ? "Node " + std::to_string(node->id) : std::string("miss")) << '\n';
    if (node) {
        const std::int64_t id = node->id;
        if (mods & Qt::ControlModifier) {
            emit nodeClickedAdditive(id);
            return;
        }
        emit nodeClicked(id);
        if (mods & Qt::AltModifier) emit nodeLinkActivated(id);
    } else if (!(mods & (Qt::ControlModifier | Qt::AltModifier))) {
        emit nodesSelected({});
    }
}

void Viewport::_move(QMouseEvent* e) {
    const QPoint pos = e->position().toPoint();
    const Qt::MouseButtons buttons = e->buttons();
    if (gizmo_drag_) {
        _gizmo_drag_step(pos);
        return;
    }
    if (rubber_band_) {
        band_end_ = pos;
        update();
        return;
    }
    if (stroke_point_) {
        const std::array<double, 2> last{double(stroke_point_->x()), double(stroke_point_->y())};
        // Distance is measured from the last stamp, not from the last event, because stroke_point_
        // advances only when a stamp is requested. Many short moves therefore add up to the
        // spacing.
        if ((buttons & Qt::LeftButton) &&
            should_stamp(last, pos.x(), pos.y(), settings_.draw_stamp_spacing_px)) {
            emit drawStampRequested(static_cast<float>(pos.x()), static_cast<float>(pos.y()));
            stroke_point_ = pos;
        }
        return;
    }
    if (!drag_button_) {
        _update_gizmo_hover(pos);
        return;
    }

    const double dx = pos.x() - last_pos_.x();
    const double dy = pos.y() - last_pos_.y();
    if (!moved_) {
        const QPoint d = pos - press_pos_;
        // Squared lengths are compared, which needs no root. The flag is not taken back if the
        // pointer returns to the press point. It only rules out a click: the steps below already
        // act on movement under the threshold.
        if (d.x() * d.x() + d.y() * d.y() >= DRAG_THRESHOLD_PX * DRAG_THRESHOLD_PX) moved_ = true;
    }
    const bool manipulating =
        settings_.gizmo_mode.has_value() && !settings_.selected_node_ids.empty();
    std::vector<int> axes;
    // Collects the enabled axes in x, y, z order; the drag rules below go by position in this
    // list, not by axis number.
    for (int a = 0; a < 3; ++a)
        if (settings_.gizmo_axes[a]) axes.push_back(a);
    const bool left = buttons & Qt::LeftButton;
    const bool right = buttons & Qt::RightButton;

    if (camera_.fly() && (left || right)) {
        if (left && right) {
            camera_.strafe(dx, dy);
        } else if (left) {
            // A flight not yet held is anchored at the current position before it is steered, and
            // the timer is brought up to date.
            if (!camera_.flight_held()) {
                camera_.hold_flight(pos);
                _update_timer();
            }
            camera_.steer_flight(pos);
        } else {
            camera_.look(dx, dy);
        }
    } else if (left && right) {
        _after_navigation(camera_.orbit_and_zoom(dx, dy));
    } else if (left) {
        // Horizontal movement drives the first enabled axis and vertical the second, negated
        // because widget y grows downward. With y and z enabled, dx = 4 and dy = -3 give +4 on y
        // and +3 on z. With one axis, vertical movement is ignored; with none, the camera orbits.
        if (manipulating && !axes.empty()) {
            std::vector<std::pair<int, double>> changes{{axes[0], dx}};
            if (axes.size() >= 2) changes.emplace_back(axes[1], -dy);
            _manipulate(changes);
        } else {
            _after_navigation(camera_.orbit(dx, dy));
        }
    } else if (right) {
        // The right button drives the third axis, so it needs all three enabled; otherwise it
        // orbits.
        if (manipulating && axes.size() == 3)
            _manipulate({{axes[2], -dy}});
        else
            _after_navigation(camera_.orbit(dx, dy));
    } else if ((buttons & Qt::MiddleButton) && !camera_.active_locked()) {
        _after_navigation(camera_.pan(dx, dy));
    }
    // Advanced whichever branch ran, even if none did, so the next event measures new movement
    // only and nothing jumps.
    last_pos_ = pos;
    update();
}

void Viewport::_double_click(QMouseEvent* e) {
    // This handler does not set drag_button_, so with no other button held the release that
    // follows is not counted as another click.
    if (e->button() != Qt::LeftButton) return;
    const QPointF at = e->position();
    const NodePtr node = _pick_node(at.x(), at.y());
    if (!node) return;
    emit nodeClicked(node->id);
    focus_on_node(*node);
}

// Each change pairs an axis with an amount. Amounts are pixels to be scaled, unless field_form is
// set; then they are added to the field as they are, or used as the factor for Size.
void Viewport::_manipulate(const std::vector<std::pair<int, double>>& changes, bool field_form) {
    if (changes.empty() || settings_.selected_node_ids.empty() || !settings_.gizmo_mode) return;
    const GizmoMode mode = *settings_.gizmo_mode;
    std::vector<std::pair<int, double>> applied = changes;
    // Uniform scaling spreads the first amount over the three axes and drops the rest: 5 on x with
    // -2 on y becomes 5 on each.
    if (mode == GizmoMode::Size && settings_.uniform_scale) {
        const double c = changes.front().second;
        applied = {{0, c}, {1, c}, {2, c}};
    }
    NodeList targets;
    for (std::int64_t id : settings_.selected_node_ids)
        if (NodePtr node = scene_->node_by_id(id)) targets.push_back(std::move(node));
    if (targets.empty() || document_ == nullptr) return;
    const double distance = camera_.live().distance;
    Scene& scene = *scene_;
    const auto change = [&](Node& node) {
        Point3 divisors{1.0, 1.0, 1.0};
        // Pixel moves are divided by values derived from the parent and its world scale; other
        // edits keep divisors of 1. A parent id of 0, or the node's own id, counts as having no
        // parent.
        if (mode == GizmoMode::Move && !field_form) {
            const NodePtr parent = node.parent_id != 0 && node.parent_id != node.id
                                       ? scene.node_by_id(node.parent_id)
                                       : nullptr;
            std::optional<Point3> parent_scale;
            if (parent)
                if (const auto s = scene.world_scale(parent->id))
                    parent_scale = Point3{(*s)[0], (*s)[1], (*s)[2]};
            divisors = move_divisors(parent.get(), parent_scale);
        }
        for (const auto& [axis, c] : applied) {
            double& field = manipulated_field(node, mode, axis);
            switch (mode) {
                case GizmoMode::Move:
                    // Scaling by the camera distance makes the same drag move a node twice as far
                    // from twice the distance.
                    field += field_form ? c : c * distance * MOVE_PER_PIXEL / divisors[axis];
                    break;
                case GizmoMode::Rotate:
                    field += field_form ? c : c * ROTATE_PER_PIXEL;
                    break;
                case GizmoMode::Size:
                    // Pixels become a factor around 1, so no movement gives 1.0.
                    field = sized_scale(field, field_form ? c : 1.0 + c * SIZE_PER_PIXEL);
                    break;
            }
        }
    };
    // The whole drag is one undo entry; the release ends it.
    static constexpr std::array<const char*, 3> LABELS{"Move", "Rotate", "Scale"};
    // LABELS is indexed by the value of the mode, so its order must follow GizmoMode.
    document_->edit(targets, change, EditKind::Pose, LABELS[static_cast<int>(mode)], "view drag");
    update();
}

}  // namespace solvane
