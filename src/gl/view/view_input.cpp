// The view's input: key dispatch, click and drag rules, the rubber band, free-form Move /
// Rotate / Size drags and Draw Mode's strokes.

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
#include "gl/view/view_input.h"
#include "gl/view/viewport.h"

namespace solvane {

namespace {

// Returns a reference into the node, so the caller changes the field in place. Axis 0 is x, 1 is
// y, and any other value falls to z.
double& manipulated_field(Node& n, GizmoMode mode, int axis) {
    switch (mode) {
        case GizmoMode::Move:
            return axis == 0 ? n.translate_x : axis == 1 ? n.translate_y : n.translate_z;
        case GizmoMode::Rotate:
            return axis == 0 ? n.rotate_x : axis == 1 ? n.rotate_y : n.rotate_z;
        case GizmoMode::Size:
            // Size leaves the switch for the last return, which gives the function a result on the
            // path after the switch too.
            break;
    }
    return axis == 0 ? n.scale_x : axis == 1 ? n.scale_y : n.scale_z;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The gesture
// ---------------------------------------------------------------------------------------------

void ViewInput::abandon() {
    // Steps already applied by the failed drag stay in the document; ending the gesture here keeps
    // the next drag from joining their undo entry.
    if (view_.document_ != nullptr) view_.document_->end_gesture();
    gizmo_drag_.reset();
    drag_button_.reset();
    moved_ = false;
    two_buttons_ = false;
    rubber_band_ = false;
    band_start_.reset();
    band_end_.reset();
    stroke_point_.reset();
    view_.camera_.release_flight();
    if (draw_mode_)
        view_.setCursor(Qt::CrossCursor);
    else
        view_.unsetCursor();
    // The view calls abandon after its own guard has returned, so a throw from the timer update
    // needs a guard of its own to stay out of the event loop.
    view_._run_guarded("timer", [this] { view_._update_timer(); });
    view_.update();
}

void ViewInput::wheel(QWheelEvent* e) {
    // Qt gives angleDelta in eighths of a degree, so one notch of an ordinary wheel arrives as
    // 120. The camera itself tells fly mode from the rest.
    view_._after_navigation(view_.camera_.wheel(e->angleDelta().y()));
    view_.update();
}

std::optional<std::array<QPoint, 2>> ViewInput::rubber_band() const {
    // All three are set together by a press with Shift and cleared together by the release or by
    // abandon.
    if (!rubber_band_ || !band_start_ || !band_end_) return {};
    return std::array<QPoint, 2>{*band_start_, *band_end_};
}

// ---------------------------------------------------------------------------------------------
// Keys
// ---------------------------------------------------------------------------------------------

bool ViewInput::key(QKeyEvent* e) {
    // The result tells whether the key is bound, not whether its command worked: a command that
    // throws is caught by the guard and the key still counts as used.
    const Command* command = view_.commands_->for_key(e->key(), e->modifiers());
    if (command == nullptr) return false;
    (void)view_._run_guarded("key", command->run);
    return true;
}

void ViewInput::set_draw_mode(bool on) {
    // Escape calls this with false whether or not the mode is on, so an unchanged value must end
    // here without a signal or a cursor change.
    if (on == draw_mode_) return;
    // Both modes claim the left button.
    if (on) view_.camera_.set_fly(false);
    draw_mode_ = on;
    if (stroke_point_) {
        // Leaving in the middle of a stroke (D or Esc with the button held) ends the stroke
        // here: its stamps are one step and reported, and the later release is no click.
        stroke_point_.reset();
        // With no drag button, further moves while the button is still down go to the hover test
        // and do not start to orbit the camera.
        drag_button_.reset();
        moved_ = false;
        emit view_.drawStrokeFinished();
    }
    if (on)
        view_.setCursor(Qt::CrossCursor);
    else
        view_.unsetCursor();
    emit view_.drawModeChanged(on);
    view_.update();
}

std::optional<std::array<double, 2>> ViewInput::draw_plane_hit(double x, double y, const Node& grid,
                                                               double draw_z) const {
    // The ray is built from the matrices kept from a drawn frame, so the hit matches what is on
    // screen. Without them, or when the grid has no world position or basis, there is no result.
    if (!view_.kept_matrices_) return {};
    const auto ray = screen_ray(as_matrix(view_.kept_matrices_->modelview),
                                as_matrix(view_.kept_matrices_->projection), x, y, view_.width(),
                                view_.height());
    const auto position = view_.scene_->world_pos(grid.id);
    const auto basis = view_.scene_->basis_matrices(grid.id);
    if (!ray || !position || !basis) return {};
    return grid_hit(*ray, *position, basis->world_basis, grid_center(grid), draw_z);
}

// ---------------------------------------------------------------------------------------------
// Mouse
// ---------------------------------------------------------------------------------------------

void ViewInput::_set_flight_anchor_from(Qt::MouseButtons buttons, QPoint at) {
    // The comparison is for the left button alone. Left together with right releases the flight,
    // because that pair slides the camera sideways and up.
    if (buttons == Qt::LeftButton)
        view_.camera_.hold_flight(at);
    else
        view_.camera_.release_flight();
}

// The press is offered in a fixed order: gizmo handle, rubber band, Draw Mode stroke, then the
// ordinary click or drag. The first that takes it returns, so that release and move can tell the
// gestures apart by which state is set.
void ViewInput::press(QMouseEvent* e) {
    const QPoint pos = e->position().toPoint();
    const Qt::MouseButtons buttons = e->buttons();
    const Qt::KeyboardModifiers mods = e->modifiers();
    if (e->button() == Qt::LeftButton && _begin_gizmo_drag(pos)) return;
    // Tested before Draw Mode, so Shift starts a band there as well.
    if (e->button() == Qt::LeftButton && (mods & Qt::ShiftModifier) &&
        !view_.settings_.stereo_mode) {
        rubber_band_ = true;
        band_start_ = pos;
        band_end_ = pos;
        view_.setCursor(Qt::CrossCursor);
        return;
    }
    // Ctrl falls through to the ordinary press, which lets _click select on release while Draw
    // Mode is on.
    if (e->button() == Qt::LeftButton && !(mods & Qt::ControlModifier) && draw_mode_ &&
        !view_.settings_.stereo_mode) {
        stroke_point_ = pos;
        drag_button_ = Qt::LeftButton;
        moved_ = false;
        // The first stamp is made by the press itself, so a click without movement leaves one
        // stamp and the release only closes the stroke.
        emit view_.drawStampRequested(static_cast<float>(pos.x()), static_cast<float>(pos.y()));
        return;
    }
    // last_pos_ follows the cursor and gives the delta of a single move; press_pos_ stays put and
    // measures how far the drag has gone from its start.
    last_pos_ = pos;
    press_pos_ = pos;
    drag_button_ = e->button();
    moved_ = false;
    const bool both = (buttons & Qt::LeftButton) && (buttons & Qt::RightButton);
    // The pivot is snapped once, when the second button joins the first. A further press with both
    // still held leaves it alone.
    if (both && !two_buttons_) view_._snap_pivot();
    two_buttons_ = both;
    if (view_.camera_.fly()) {
        _set_flight_anchor_from(buttons, pos);
        view_._update_timer();
    }
}

void ViewInput::release(QMouseEvent* e) {
    const QPoint pos = e->position().toPoint();
    // For a release, Qt leaves the released button out of buttons(), so this holds only what is
    // still down.
    const Qt::MouseButtons buttons = e->buttons();
    const Qt::KeyboardModifiers mods = e->modifiers();
    const bool left_released = e->button() == Qt::LeftButton;
    if (gizmo_drag_ && left_released) {
        _end_gizmo_drag(pos);
        return;
    }
    if (rubber_band_ && left_released) {
        if (draw_mode_)
            view_.setCursor(Qt::CrossCursor);
        else
            view_.unsetCursor();
        // The band must span more than 2 pixels in one direction: 3 by 0 selects, while 2 by 2 is
        // dropped and leaves the selection as it was.
        if (band_start_ && band_end_ &&
            (std::abs(band_end_->x() - band_start_->x()) > 2 ||
             std::abs(band_end_->y() - band_start_->y()) > 2)) {
            // The corners go in drag order, not sorted. A band pulled from (50, 40) to (20, 10)
            // passes its larger values first.
            const QSet<qint64> ids = view_._pick_nodes_in_rect(band_start_->x(), band_start_->y(),
                                                               band_end_->x(), band_end_->y());
            if (mods & Qt::ControlModifier)
                emit view_.nodesSelectedAdditive(ids);
            else
                emit view_.nodesSelected(ids);
        }
        rubber_band_ = false;
        band_start_.reset();
        band_end_.reset();
        view_.update();
        return;
    }
    if (stroke_point_ && left_released) {
        stroke_point_.reset();
        drag_button_.reset();
        moved_ = false;
        emit view_.drawStrokeFinished();
        return;
    }
    // drag_button_ holds the button pressed last, so if right goes down while left is held and
    // left is let go first, no click follows.
    if (!moved_ && drag_button_ == Qt::LeftButton && left_released) _click(pos, mods);
    // Closes the undo entry that _manipulate's edits have been sharing since the drag began.
    if (view_.document_ != nullptr) view_.document_->end_gesture();

    drag_button_.reset();
    // A button still held takes over the drag, left before right before middle. Without this the
    // next move would count as hovering although a button is down.
    for (Qt::MouseButton b : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton})
        if (buttons & b) {
            drag_button_ = b;
            break;
        }
    // While another button is held, moved_ survives, so letting go of two buttons one after the
    // other at the end of a drag does not turn into a click.
    if (!drag_button_) moved_ = false;
    two_buttons_ = (buttons & Qt::LeftButton) && (buttons & Qt::RightButton);
    if (view_.camera_.fly()) {
        _set_flight_anchor_from(buttons, pos);
        view_._update_timer();
    }
}

// Only reports what was hit; the receivers of the signals change the selection. Ctrl is tested
// first, so Ctrl+Alt adds to the selection without opening the link. A miss clears the selection
// only without Ctrl and Alt, so a slip while adding nodes does not lose it.
void ViewInput::_click(QPoint at, Qt::KeyboardModifiers mods) {
    const NodePtr node = view_._pick_node(at.x(), at.y());
    std::cout << "[pick] (" << at.x() << "," << at.y() << ") -> "
              << (node ? "Node " + std::to_string(node->id) : std::string("miss")) << '\n';
    if (node) {
        const std::int64_t id = node->id;
        if (mods & Qt::ControlModifier) {
            emit view_.nodeClickedAdditive(id);
            return;
        }
        emit view_.nodeClicked(id);
        if (mods & Qt::AltModifier) emit view_.nodeLinkActivated(id);
    } else if (!(mods & (Qt::ControlModifier | Qt::AltModifier))) {
        emit view_.nodesSelected({});
    }
}

void ViewInput::move(QMouseEvent* e) {
    const QPoint pos = e->position().toPoint();
    const Qt::MouseButtons buttons = e->buttons();
    if (gizmo_drag_) {
        _gizmo_drag_step(pos);
        return;
    }
    if (rubber_band_) {
        band_end_ = pos;
        view_.update();
        return;
    }
    if (stroke_point_) {
        const std::array<double, 2> last{double(stroke_point_->x()), double(stroke_point_->y())};
        // stroke_point_ moves on only when a stamp is made. Short moves therefore add up from the
        // last stamp, instead of each being measured from the move before it.
        if ((buttons & Qt::LeftButton) &&
            should_stamp(last, pos.x(), pos.y(), view_.settings_.draw_stamp_spacing_px)) {
            emit view_.drawStampRequested(static_cast<float>(pos.x()), static_cast<float>(pos.y()));
            stroke_point_ = pos;
        }
        return;
    }
    // No press is under way in the view, so the move can only change which handle is highlighted.
    if (!drag_button_) {
        _update_gizmo_hover(pos);
        return;
    }

    const double dx = pos.x() - last_pos_.x();
    const double dy = pos.y() - last_pos_.y();
    if (!moved_) {
        const QPoint d = pos - press_pos_;
        // Both sides are squared, so no root is needed: an offset of (3, 4) counts as 5 pixels.
        // Once set, moved_ stays set even if the cursor returns to the start. The threshold
        // decides only about the click; the drag itself acts from the first pixel.
        if (d.x() * d.x() + d.y() * d.y() >= DRAG_THRESHOLD_PX * DRAG_THRESHOLD_PX) moved_ = true;
    }
    const bool manipulating =
        view_.settings_.gizmo_mode.has_value() && !view_.settings_.selected_node_ids.empty();
    std::vector<int> axes;
    // Enabled axes are collected in ascending order, and their place in the list decides which
    // mouse direction drives them. With x and z enabled the list is {0, 2}, so a sideways drag
    // changes x and a vertical one z.
    for (int a = 0; a < 3; ++a)
        if (view_.settings_.gizmo_axes[a]) axes.push_back(a);
    const bool left = buttons & Qt::LeftButton;
    const bool right = buttons & Qt::RightButton;

    if (view_.camera_.fly() && (left || right)) {
        if (left && right) {
            view_.camera_.strafe(dx, dy);
        } else if (left) {
            // Fly mode can be switched on by key while the button is already down, in which case
            // no press has set the anchor.
            if (!view_.camera_.flight_held()) {
                view_.camera_.hold_flight(pos);
                view_._update_timer();
            }
            view_.camera_.steer_flight(pos);
        } else {
            view_.camera_.look(dx, dy);
        }
    } else if (left && right) {
        view_._after_navigation(view_.camera_.orbit_and_zoom(dx, dy));
    } else if (left) {
        if (manipulating && !axes.empty()) {
            std::vector<std::pair<int, double>> changes{{axes[0], dx}};
            // Widget y grows downwards, so it is negated to make an upward drag positive. A move
            // of (10, -4) with x and y enabled gives 10 for x and 4 for y.
            if (axes.size() >= 2) changes.emplace_back(axes[1], -dy);
            _manipulate(changes);
        } else {
            view_._after_navigation(view_.camera_.orbit(dx, dy));
        }
    } else if (right) {
        // The third axis has no direction left in a left drag, so it gets the right button. With
        // fewer than three axes enabled the right button still orbits.
        if (manipulating && axes.size() == 3)
            _manipulate({{axes[2], -dy}});
        else
            view_._after_navigation(view_.camera_.orbit(dx, dy));
    } else if ((buttons & Qt::MiddleButton) && !view_.camera_.active_locked()) {
        view_._after_navigation(view_.camera_.pan(dx, dy));
    }
    last_pos_ = pos;
    view_.update();
}

// Qt sends the double click in place of the second press, so no drag button is set and the release
// that follows is not taken for another click.
void ViewInput::double_click(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    const QPointF at = e->position();
    const NodePtr node = view_._pick_node(at.x(), at.y());
    if (!node) return;
    emit view_.nodeClicked(node->id);
    view_.focus_on_node(*node);
}

// Each change pairs an axis with an amount, either in pixels or, with field_form, in the field's
// own units. The same amounts are applied to all selected nodes that the scene still has.
void ViewInput::_manipulate(const std::vector<std::pair<int, double>>& changes, bool field_form) {
    if (changes.empty() || view_.settings_.selected_node_ids.empty() || !view_.settings_.gizmo_mode)
        return;
    const GizmoMode mode = *view_.settings_.gizmo_mode;
    std::vector<std::pair<int, double>> applied = changes;
    if (mode == GizmoMode::Size && view_.settings_.uniform_scale) {
        // Uniform scaling uses the first change alone: {x: 10, y: 4} becomes 10 on all three axes
        // and the 4 is dropped.
        const double c = changes.front().second;
        applied = {{0, c}, {1, c}, {2, c}};
    }
    NodeList targets;
    for (std::int64_t id : view_.settings_.selected_node_ids)
        if (NodePtr node = view_.scene_->node_by_id(id)) targets.push_back(std::move(node));
    if (targets.empty() || view_.document_ == nullptr) return;
    const double distance = view_.camera_.live().distance;
    Scene& scene = *view_.scene_;
    const auto change = [&](Node& node) {
        Point3 divisors{1.0, 1.0, 1.0};
        if (mode == GizmoMode::Move && !field_form) {
            // A parent id of 0 stands for no parent, and a node naming itself as its parent is
            // treated the same way.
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
                    // Pixels grow with the camera distance, so a drag covers a similar stretch of
                    // the screen near and far, and shrink by the divisor: with a divisor of 2, the
                    // same drag adds half as much to the field.
                    field += field_form ? c : c * distance * MOVE_PER_PIXEL / divisors[axis];
                    break;
                case GizmoMode::Rotate:
                    field += field_form ? c : c * ROTATE_PER_PIXEL;
                    break;
                case GizmoMode::Size:
                    // Pixels are turned into a factor around 1, so 0 pixels gives 1.0 and a drag
                    // in the negative direction gives less. A handle drag passes the factor
                    // itself.
                    field = sized_scale(field, field_form ? c : 1.0 + c * SIZE_PER_PIXEL);
                    break;
            }
        }
    };
    // The whole drag is one undo entry; the release ends it.
    static constexpr std::array<const char*, 3> LABELS{"Move", "Rotate", "Scale"};
    // The label is picked by the enum's value, so LABELS must stay in the order of GizmoMode.
    view_.document_->edit(targets, change, EditKind::Pose, LABELS[static_cast<int>(mode)],
                          "view drag");
    view_.update();
}

}  // namespace solvane
