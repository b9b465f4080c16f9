/*
 * Builds one button per camera name plus a Fly button, and keeps them in step with the viewport.
 * Clicks go to the view camera, while the viewport's `cameraChanged` and `flyModeChanged` signals
 * set the checked states, so changes made elsewhere show here too.
 */
#include "gl/window/camera_toolbar.h"

#include <QPushButton>

#include "gl/common/command_context.h"
#include "gl/common/text_lines.h"
#include "gl/view/viewport.h"

namespace solvane {

QString fly_mode_tip() {
    return lines({
        "Free-flight camera, for composing screen-capture angles without",
        "orbiting a fixed pivot.  [C]",
        "",
        "LeftButton drag:   up/down flies forward/back, left/right turns",
        "RightButton drag:  look around from where the camera stands",
        "Both buttons:      slide the camera sideways / up / down",
        "Wheel:             fly forward / back",
        "MiddleButton:      pan (unchanged)",
        "",
        "Clicking still selects, and Shift+drag still rubber-band selects,",
        "but Move/Rotate/Size drags are suspended until Camera Mode is off.",
        "Not available on the fixed +X/+Y/+Z reference views.",
    });
}

CameraToolbar::CameraToolbar(Viewport* viewport, const CommandContext& context, QWidget* parent)
    : QToolBar("Camera", parent), viewport_(viewport), context_(context) {
    setObjectName("cameraToolbar");
    setMovable(false);
    const std::vector<std::string> names = viewport_->view_camera().names();
    for (std::size_t i = 0; i < names.size(); ++i) {
        auto* button = new QPushButton(QString::fromStdString(names[i]), this);
        button->setCheckable(true);
        // Entry 0 is taken to be the free camera and starts out checked; the later ones get the
        // fixed-view tip.
        button->setChecked(i == 0);
        button->setToolTip(
            i == 0 ? "Free orbit/pan/zoom camera.  [Shift+C cycles]"
                   : "Fixed reference view: zoom only, no orbit/pan.  [Shift+C cycles]");
        // The position in `names()` is the camera's identity: it goes to `select()` and comes back
        // through `cameraChanged`, so `camera_buttons_` must keep the same order.
        const int index = static_cast<int>(i);
        connect(button, &QPushButton::clicked, this, context_.guard("camera", [this, index] {
            viewport_->view_camera().select(index);
        }));
        addWidget(button);
        camera_buttons_.push_back(button);
    }
    addSeparator();
    fly_button_ = new QPushButton("Fly", this);
    fly_button_->setCheckable(true);
    fly_button_->setToolTip(fly_mode_tip());
    connect(fly_button_, &QPushButton::clicked, this,
            context_.guard("fly mode", [this](bool on) { viewport_->view_camera().set_fly(on); }));
    addWidget(fly_button_);

    connect(viewport_, &Viewport::cameraChanged, this,
            context_.guard("camera", [this](int index) { _on_camera_changed(index); }));
    connect(viewport_, &Viewport::flyModeChanged, this, context_.guard("fly mode", [this](bool on) {
        // Holds back the button's own signals while its state is set from the viewport.
        const QSignalBlocker block(fly_button_);
        fly_button_->setChecked(on);
    }));
}

void CameraToolbar::_on_camera_changed(int index) {
    // The buttons are in no exclusive group, so a click alone would leave the old one checked.
    // Setting all of them leaves just the active one checked, or none if the index matches no
    // button.
    for (std::size_t i = 0; i < camera_buttons_.size(); ++i) {
        const QSignalBlocker block(camera_buttons_[i]);
        camera_buttons_[i]->setChecked(static_cast<int>(i) == index);
    }
    const std::vector<std::string> names = viewport_->view_camera().names();
    // The names are read afresh, so the index is checked against them before use; one out of range
    // shows no message.
    if (index >= 0 && static_cast<std::size_t>(index) < names.size())
        context_.show("Camera: " + QString::fromStdString(names[index]), 2000);
}

}  // namespace solvane
