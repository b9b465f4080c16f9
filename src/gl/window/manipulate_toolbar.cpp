/*
 * Builds a toolbar of exclusive drag modes, a link toggle and three axis boxes, and keeps their
 * state in step with the selection and the viewport. Mode clicks, an emptied selection and an
 * armed Link button all go through _set_gizmo_mode, which updates the stored mode, the buttons and
 * the viewport together. Arming a drag mode emits gizmoModeArmed, while arming Link clears the
 * drag mode, so the two can exclude each other without the toolbar owning link mode. Axis boxes
 * bypass the mode and go straight to the viewport.
 */
#include "gl/window/manipulate_toolbar.h"

#include <QCheckBox>
#include <QPushButton>

#include "gl/common/command_context.h"
#include "gl/common/text_lines.h"
#include "gl/document/selection.h"
#include "gl/view/viewport.h"

namespace solvane {

namespace {

// Size leaves the switch and uses the final return, so the function returns a label on every path
// and a switch without a default still lets the compiler warn about a new enumerator.
const char* mode_label(GizmoMode mode) {
    switch (mode) {
        case GizmoMode::Move:
            return "Move";
        case GizmoMode::Rotate:
            return "Rotate";
        case GizmoMode::Size:
            break;
    }
    return "Size";
}

}  // namespace

ManipulateToolbar::ManipulateToolbar(Selection& selection, Viewport* viewport,
                                     const CommandContext& context, QWidget* parent)
    : QToolBar("Manipulate", parent),
      selection_(selection),
      viewport_(viewport),
      context_(context) {
    // QMainWindow identifies toolbars by object name when it saves and restores its layout, so
    // changing this string detaches the toolbar from layouts already saved.
    setObjectName("manipulateToolbar");
    setMovable(false);

    const QString drag_rest =
        lines({"that one axis, or drag anywhere else for the free-form axis drag",
               "(LeftButton).  Click again to return to camera-only."});
    const std::array<std::pair<GizmoMode, QString>, 3> modes{{
        {GizmoMode::Move,
         "Move selected node(s): drag a red/green/blue arrow to go along\n" + drag_rest},
        {GizmoMode::Rotate,
         "Rotate selected node(s): drag a red/green/blue ring to turn about\n" + drag_rest},
        {GizmoMode::Size,
         lines({"Scale selected node(s): drag a red/green/blue bar to stretch that",
                "one axis, or drag anywhere else for the free-form axis drag",
                "(LeftButton).  Tick 'Lock X/Y/Z together' in the Properties",
                "panel to scale all three axes uniformly instead.",
                "Click again to return to camera-only."})},
    }};
    for (const auto& [mode, tip] : modes) {
        auto* button = new QPushButton(mode_label(mode), this);
        button->setCheckable(true);
        // Nothing can be dragged without a selection, so the buttons start disabled and the first
        // selection change that finds a node enables them.
        button->setEnabled(false);
        button->setToolTip(tip);
        // Listens to clicked rather than toggled: setChecked does not emit clicked, so
        // _set_gizmo_mode can update the buttons without starting another mode change.
        connect(button, &QPushButton::clicked, this,
                context_.guard("mode", [this, mode] { _on_mode_button_clicked(mode); }));
        addWidget(button);
        mode_buttons_[mode] = button;
    }
    addSeparator();
    link_button_ = new QPushButton("Link", this);
    link_button_->setCheckable(true);
    link_button_->setToolTip(
        "Click a node, then a second node, to create a Link between them (LeftButton). Escape or "
        "a miss-click cancels a pending pick without creating a link. Stays armed for the next "
        "pair until clicked again.");
    connect(link_button_, &QPushButton::clicked, this,
            context_.guard("link mode", [this] { emit linkModeClicked(); }));
    addWidget(link_button_);
    addSeparator();
    const std::array<const char*, 3> axes{"X", "Y", "Z"};
    for (std::size_t i = 0; i < axes.size(); ++i) {
        axis_boxes_[i] = new QCheckBox(axes[i], this);
        // Ticked before the connection is made, so building the toolbar sends no axes to the
        // viewport; the first call comes from a later toggle.
        axis_boxes_[i]->setChecked(true);
        connect(axis_boxes_[i], &QCheckBox::toggled, this,
                context_.guard("axes", [this] { _on_gizmo_axis_toggled(); }));
        addWidget(axis_boxes_[i]);
    }
    setToolTip(lines(
        {"Confine Move/Rotate/Size drags to these axes.",
         "With all three checked: LeftButton drags the first two, RightButton drags the third.",
         "With one or two checked: LeftButton drags them directly, RightButton always orbits the "
         "camera."}));
    connect(&selection_, &Selection::changed, this,
            context_.guard("selection", [this] { _on_selection_changed(); }));
}

void ManipulateToolbar::_on_selection_changed() {
    const bool any = !selection_.empty();
    for (auto& [mode, button] : mode_buttons_) button->setEnabled(any);
    // A mode cannot outlive the selection it acts on. The check on mode_ avoids a needless
    // viewport call when nothing was armed.
    if (!any && mode_) _set_gizmo_mode(std::nullopt);
}

// A second click on the armed mode turns it off. With Move armed, clicking Move passes nullopt,
// whereas clicking Rotate passes Rotate and leaves Move unchecked.
void ManipulateToolbar::_on_mode_button_clicked(GizmoMode mode) {
    _set_gizmo_mode(mode_ == mode ? std::nullopt : std::optional(mode));
}

// The single place where the mode changes, so mode_, the buttons and the viewport stay in
// agreement. Passing nullopt disarms: it equals no button's mode, so every button is unchecked,
// and the function returns before the signal and the hint.
void ManipulateToolbar::_set_gizmo_mode(std::optional<GizmoMode> mode) {
    mode_ = mode;
    for (auto& [button_mode, button] : mode_buttons_) {
        const QSignalBlocker block(button);
        button->setChecked(mode == button_mode);
    }
    viewport_->set_gizmo_mode(mode);
    if (!mode) return;
    // Emitted after mode_ and the viewport are updated, so a slot that reads mode() sees the new
    // one. A slot may answer with show_link_mode(false) without disarming the new mode, since that
    // function clears the mode only when passed true.
    emit gizmoModeArmed();
    QString hint = viewport_->settings().show_gizmo_handles
                       ? "drag a handle for one axis, or drag anywhere else for the free-form drag"
                       : "drag to edit the checked axes";
    if (*mode == GizmoMode::Size && viewport_->settings().uniform_scale)
        hint += "; X/Y/Z locked together";
    context_.show(QString(mode_label(*mode)) + " mode — " + hint + ".", 5000);
}

void ManipulateToolbar::show_link_mode(bool on) {
    {
        // Blocks the button's toggled signal while its state is set from outside. The inner scope
        // ends the block before the mode is cleared.
        const QSignalBlocker block(link_button_);
        link_button_->setChecked(on);
    }
    if (on && mode_) _set_gizmo_mode(std::nullopt);
}

// Sends all three states in X, Y, Z order whichever box changed, so the viewport gets the full set
// and needs no record of the previous one.
void ManipulateToolbar::_on_gizmo_axis_toggled() {
    viewport_->set_gizmo_axes(
        {axis_boxes_[0]->isChecked(), axis_boxes_[1]->isChecked(), axis_boxes_[2]->isChecked()});
}

}  // namespace solvane
