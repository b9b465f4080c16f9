// The transform gizmo in the view: which node carries it, its handle frame, hover, and handle
// drags applied to the selection through the field form of the free-form step.

#include <QEvent>

#include "core/spatial/scene.h"
#include "core/spatial/visibility.h"
#include "gl/document/scene_document.h"
#include "gl/render/frame_context.h"
#include "gl/view/view_input.h"
#include "gl/view/viewport.h"

namespace solvane {

namespace {

Vec3 as_vec(const Point3& p) {
    return {p[0], p[1], p[2]};
}

ScreenPoint as_screen(QPoint p) {
    return {double(p.x()), double(p.y())};
}

bool moved_by_transform(const Node& node) {
    return is_glyph(node);
}

}  // namespace

// The selection is an unordered set, so the lowest scene row decides: with rows 7, 3 and 5
// selected, the gizmo sits on row 3 however the set is walked.
NodePtr ViewInput::gizmo_node() const {
    NodePtr first;
    std::optional<std::size_t> first_row;
    for (std::int64_t id : view_.settings_.selected_node_ids) {
        NodePtr node = view_.scene_->node_by_id(id);
        if (!node || !moved_by_transform(*node)) continue;
        const auto row = view_.scene_->row_of(*node);
        if (row && (!first_row || *row < *first_row)) {
            first = std::move(node);
            first_row = row;
        }
    }
    return first;
}

// Taken from the live camera, not from the kept matrices. The handle frame and the start of a drag
// both use this eye, so they agree.
Vec3 ViewInput::_undisplaced_eye() const {
    return as_vec(eye_position(view_.camera_.live()));
}

// Drawing, hit tests and hover all depend on this result, so an empty one removes the handles from
// all three at once.
std::optional<GizmoFrame> ViewInput::_gizmo_frame() const {
    if (!view_.settings_.show_gizmo_handles || !view_.settings_.gizmo_mode || view_.camera_.fly() ||
        view_.settings_.stereo_mode)
        return {};
    const NodePtr node = gizmo_node();
    if (!node) return {};
    const auto position = view_.scene_->world_pos(node->id);
    const auto basis = view_.scene_->basis_matrices(node->id);
    if (!position || !basis) return {};
    NodePtr parent;
    std::optional<Mat3> parent_basis;
    // Only Move needs the parent. A node that is its own parent is left without one, and a parent
    // whose matrices are unavailable is still passed, with no basis.
    if (*view_.settings_.gizmo_mode == GizmoMode::Move && node->parent_id != node->id) {
        parent = view_.scene_->node_by_id(node->parent_id);
        if (parent)
            if (const auto matrices = view_.scene_->basis_matrices(parent->id))
                parent_basis = matrices->world_basis;
    }
    return gizmo_frame(*view_.settings_.gizmo_mode,
                       {.node = *node,
                        .position = *position,
                        .basis = *basis,
                        .parent = parent.get(),
                        .parent_world_basis = parent_basis,
                        .base_scale = view_.scene_->base_scale()},
                       _undisplaced_eye(), view_.height());
}

std::optional<GizmoHandles> ViewInput::gizmo_handles() const {
    const auto frame = _gizmo_frame();
    if (!frame) return {};
    return GizmoHandles{
        .mode = *view_.settings_.gizmo_mode,
        .frame = *frame,
        .active = gizmo_drag_ ? std::optional<int>(gizmo_drag_->axis) : gizmo_hover_,
        .uniform_scale = view_.settings_.uniform_scale};
}

std::optional<std::array<ScreenPolyline, 3>> ViewInput::gizmo_screen_handles() const {
    // Projecting with the matrices of a drawn frame puts the hit areas where the user sees the
    // handles.
    if (!view_.kept_matrices_) return {};
    const auto frame = _gizmo_frame();
    if (!frame) return {};
    return screen_handles(*view_.settings_.gizmo_mode, *frame,
                          clip_from_world(*view_.kept_matrices_), view_.width(), view_.height());
}

std::optional<int> ViewInput::_gizmo_hit(QPoint at) const {
    const auto handles = gizmo_screen_handles();
    if (!handles) return {};
    return pick(*handles, as_screen(at));
}

void ViewInput::_update_gizmo_hover(QPoint at) {
    if (!view_.settings_.show_gizmo_handles || !view_.settings_.gizmo_mode) return;
    const std::optional<int> hover = _gizmo_hit(at);
    // Mouse tracking brings a move for each small motion, so a repaint is asked for only when the
    // handle under the cursor changes.
    if (hover != gizmo_hover_) {
        gizmo_hover_ = hover;
        view_.update();
    }
}

bool ViewInput::_begin_gizmo_drag(QPoint at) {
    const std::optional<int> axis = _gizmo_hit(at);
    // False lets press go on to its other rules.
    if (!axis) return false;
    // A hit exists only when _gizmo_frame() has a value, and nothing changes between the two
    // calls, so it can be dereferenced here.
    gizmo_drag_ = begin_gizmo_drag(*_gizmo_frame(), *axis, _undisplaced_eye());
    gizmo_hover_ = axis;
    last_pos_ = at;
    press_pos_ = at;
    drag_button_ = Qt::LeftButton;
    // A press on a handle counts as moved from the start, so it cannot pass for a click on the
    // node behind it.
    moved_ = true;
    view_.update();
    return true;
}

void ViewInput::_gizmo_drag_step(QPoint at) {
    const QPoint previous = last_pos_;
    // Advanced before the checks, so a skipped step is not made up later: at 100, then 110 without
    // a result, then 115, the last step covers 5 pixels and not 15.
    last_pos_ = at;
    if (!gizmo_drag_ || !view_.kept_matrices_ || !view_.settings_.gizmo_mode) return;
    const auto change = gizmo_drag_change(*view_.settings_.gizmo_mode, *gizmo_drag_,
                                          clip_from_world(*view_.kept_matrices_), view_.width(),
                                          view_.height(), as_screen(previous), as_screen(at));
    // The amount is already in field units, so _manipulate leaves out its pixel factors and the
    // parent divisors.
    if (change) _manipulate({{gizmo_drag_->axis, *change}}, true);
}

void ViewInput::_end_gizmo_drag(QPoint at) {
    gizmo_drag_.reset();
    drag_button_.reset();
    moved_ = false;
    // The whole drag is one undo entry.
    if (view_.document_ != nullptr) view_.document_->end_gesture();
    // The handles have moved with the node, so the cursor is tested again. The release applies no
    // step of its own; the last move has set the final values.
    gizmo_hover_ = _gizmo_hit(at);
    view_.update();
}

void ViewInput::leave() {
    // A drag may go past the widget's edge, so its highlight is kept until the release.
    if (gizmo_hover_ && !gizmo_drag_) {
        gizmo_hover_.reset();
        view_.update();
    }
}

}  // namespace solvane
