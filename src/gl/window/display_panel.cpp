// The display, scale, stereo and camera controls of the View menu and the Properties panel.
#include "gl/window/display_panel.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>
#include <cmath>

#include "core/camera/camera_smoothing.h"
#include "gl/common/command_context.h"
#include "gl/common/text_lines.h"
#include "gl/view/viewport.h"
#include "gl/window/camera_toolbar.h"

namespace solvane {

namespace {

// The unit is seconds, as in _update_camera_smoothing. The preset button and the label both read
// it, so they agree on the slider step, 33, that carries the preset's name.
constexpr double SMOOTHING_PRESET_ORTAVO = 0.33;

// Shared by the menu entry and the panel's check box, so both explain the setting in the same
// words.
const QString SCALE_FLOOR_TIP = lines({
    "Clamp every glyph's rendered size (scale x Global Scale) to at least",
    "0.2 per axis, so a very small or zero-scale node stays visible",
    "and clickable. Off by default: glyphs render at exactly their",
    "authored scale. World Grids are never clamped.",
});

const QString STEREO_TIP = lines({
    "Side-by-side stereo pair, free-viewed by crossing your eyes.",
    "Fills the Viewer panel and adapts as side panels open/close.",
    "Camera orbit/pan/zoom and single-node click/double-click selection",
    "still work; rubber-band region select is disabled while active.",
});

const QString FAST_INTERACTION_TIP = lines({
    "While you orbit, pan, zoom or fly through a scene too large to draw",
    "quickly, draw a cheaper picture: the tiniest glyphs as points, small",
    "ones with fewer facets. The full picture follows as soon as the view",
    "stops; when it takes longer than a moment it is drawn a slice at a",
    "time (\"Drawing… 43%\" in the status bar), the window staying live and",
    "the picture before staying on screen until it is whole. Off, every",
    "frame is drawn whole at once. Screenshots, exports and picking always",
    "use the full picture.",
});

// The range goes in before the value, because setValue clamps to the range in force. The value is
// also set before the caller connects valueChanged, so no handler runs for it: the caller's
// caption and the view's own setting must already match the starting position.
QSlider* make_slider(QWidget* parent, int min, int max, int value) {
    auto* slider = new QSlider(Qt::Horizontal, parent);
    slider->setRange(min, max);
    slider->setValue(value);
    slider->setTickInterval(10);
    slider->setTickPosition(QSlider::TicksBelow);
    return slider;
}

// Setting a twin to the state it has emits nothing, so the twins cannot loop.
template <typename Control>
void sync(Control* control, bool on) {
    // A twin is null until its menu or panel has been built, and stays null for a switch that has
    // only one control.
    if (control == nullptr || control->isChecked() == on) return;
    // Without the block, setChecked would emit toggled and run the setter a second time. With it,
    // unticking Grid in the menu calls set_display once: the menu entry already reads off and
    // returns above, then the check box is cleared silently.
    const QSignalBlocker block(control);
    control->setChecked(on);
}

}  // namespace

// viewport is used unchecked, so it must not be null, and context is kept by reference and has to
// outlive the panel. The T handler holds a bare pointer to this object, so the panel must live for
// as long as the command can run.
DisplayPanel::DisplayPanel(Viewport* viewport, const CommandContext& context, QObject* parent)
    : QObject(parent), viewport_(viewport), context_(context) {
    // One holder of the setting: the key, the menu entry and the panel's box all come here.
    context_.commands().add(
        {CommandId::ToggleTags,
         [this] { set_display(DisplayToggle::Tags, !viewport_->settings().show_tags); },
         {{Qt::Key_T}},
         "Show or hide the tag labels"});
    // The view is the authority on fly mode. Its signal, not the click on the menu entry, drives
    // the message and the final tick, so a change that starts elsewhere shows up as well.
    connect(viewport_, &Viewport::flyModeChanged, this,
            context_.guard("fly mode", [this](bool on) { _on_fly_mode_changed(on); }));
}

// ---------------------------------------------------------------------------------------------
// Menus
// ---------------------------------------------------------------------------------------------

void DisplayPanel::build_menu(QMenu* view) {
    auto twin = [&](DisplayToggle toggle, const QString& text, bool on,
                    const QString& shortcut = {}, const QString& tip = {}) {
        // operator[] creates the pair with two null pointers, so the menu and the panel can be
        // built in either order, each filling its own half. The inner lambda copies toggle because
        // it outlives this call.
        twins_[toggle].first = context_.add_toggle(
            view, text, on, [this, toggle](bool c) { set_display(toggle, c); }, shortcut, tip);
    };
    twin(DisplayToggle::Axes, "Show &Axes", true);
    twin(DisplayToggle::Grid, "Show &Grid", true);
    twin(DisplayToggle::Hidden, "Show &Hidden Nodes", false);
    // The T key belongs to the command registered in the constructor, so this entry passes no
    // shortcut and only names the key in its tip.
    twin(DisplayToggle::Tags, "Show Tag &Labels", false, {}, "Toggle tag text display  [T]");
    twin(DisplayToggle::SelectionBox, "Show Selection &Box", true, "Ctrl+B",
         lines({"Draw the yellow bounding box around selected nodes.",
                "Uncheck for a selection-free screengrab without losing the",
                "selection -- manipulation and selection keys keep working.", "[Ctrl+B]"}));
    // This switch has no panel box and is not recorded in twins_, so set_display finds nothing to
    // synchronise for it.
    context_.add_toggle(
        view, "Show Transform &Handles", true,
        [this](bool on) { set_display(DisplayToggle::GizmoHandles, on); }, {},
        lines({"Draw the red/green/blue X/Y/Z handles on the selected node while",
               "Move, Rotate or Size is armed, and let them be dragged directly.",
               "Unchecking leaves the armed mode and its free-form axis drags",
               "exactly as they were -- only the on-screen handles go away."}));
    scale_floor_twins_.first = context_.add_toggle(
        view, "Enforce &Minimum Glyph Size (0.2)", false, [this](bool on) { set_scale_floor(on); },
        {}, SCALE_FLOOR_TIP);
    twin(DisplayToggle::FastInteraction, "&Fast Interaction", true, {}, FAST_INTERACTION_TIP);
    view->addSeparator();
    twin(DisplayToggle::Stereo, "Stereo &3D (Cross-Eye)", false, {}, STEREO_TIP);
    view->addSeparator();
}

void DisplayPanel::build_camera_menu(QMenu* view) {
    fly_action_ = context_.add_toggle(
        view, "&Camera Mode (Free Flight)", false,
        [this](bool on) { viewport_->view_camera().set_fly(on); }, {}, fly_mode_tip());
    follow_action_ = context_.add_toggle(
        view, "&Follow Selected Node", false,
        [this](bool on) { viewport_->set_setting(&ViewSettings::follow_selected, on); }, "F",
        lines({"Keep the camera centered on the selected node as it moves",
               "(the first selected node in the table when several are selected).",
               "Orbit and zoom stay live while following; panning is overridden.  [F]"}));
}

// ---------------------------------------------------------------------------------------------
// Panel groups
// ---------------------------------------------------------------------------------------------

std::vector<QGroupBox*> DisplayPanel::build_groups(const DisplayRows& rows) {
    // Each group is made without a parent, so the caller has to place it in a layout or under a
    // widget to give it an owner.
    return {_build_display_group(rows), _build_global_scale_group(), _build_stereo_group(),
            _build_camera_group()};
}

QCheckBox* DisplayPanel::_twin_box(DisplayToggle toggle, const QString& text, bool on,
                                   QGroupBox* group) {
    auto* box = new QCheckBox(text, group);
    // The starting state is set before the connection, so it does not reach the view; it has to
    // agree with both the view's own default and the state given to the menu twin.
    box->setChecked(on);
    connect(box, &QCheckBox::toggled, this,
            context_.guard("display", [this, toggle](bool c) { set_display(toggle, c); }));
    // One box is remembered per switch. A second box for the same switch would replace the first,
    // which would then still send changes but no longer receive them.
    twins_[toggle].second = box;
    return box;
}

QGroupBox* DisplayPanel::_build_display_group(const DisplayRows& rows) {
    auto* group = new QGroupBox("Display");
    auto* layout = new QVBoxLayout(group);
    const auto add_row = [layout](QWidget* row) {
        if (row != nullptr) layout->addWidget(row);
    };
    layout->addWidget(_twin_box(DisplayToggle::Axes, "Show Axes", true, group));
    layout->addWidget(_twin_box(DisplayToggle::Grid, "Show Grid", true, group));
    add_row(rows.grid_color);
    layout->addWidget(_twin_box(DisplayToggle::Hidden, "Show Hidden Nodes", false, group));
    QCheckBox* tags = _twin_box(DisplayToggle::Tags, "Show Tag Labels", false, group);
    tags->setToolTip("Toggle tag text display in 3D view  [T]");
    layout->addWidget(tags);
    auto* selected_only = new QCheckBox("Show Tag Labels of Selected", group);
    selected_only->setToolTip("When checked, only selected nodes' tag labels are drawn.");
    // This box is not in twins_, so it drives set_display, but a call made elsewhere for
    // TagsSelectedOnly would not move it.
    connect(selected_only, &QCheckBox::toggled, this, context_.guard("display", [this](bool on) {
        set_display(DisplayToggle::TagsSelectedOnly, on);
    }));
    layout->addWidget(selected_only);
    add_row(rows.tag_style);
    add_row(rows.media);
    return group;
}

QGroupBox* DisplayPanel::_build_global_scale_group() {
    auto* group = new QGroupBox("Global Scale");
    auto* layout = new QVBoxLayout(group);
    scale_label_ = new QLabel("Scale: 1.0", group);
    // The slider counts tenths: 1 to 100 stands for 0.1 to 10.0, and the start of 10 is the 1.0 in
    // the caption above.
    QSlider* slider = make_slider(group, 1, 100, 10);
    connect(slider, &QSlider::valueChanged, this,
            context_.guard("scale", [this](int v) { _update_scale(v); }));
    auto* floor = new QCheckBox("Enforce Minimum Glyph Size (0.2)", group);
    floor->setToolTip(SCALE_FLOOR_TIP);
    connect(floor, &QCheckBox::toggled, this,
            context_.guard("scale floor", [this](bool on) { set_scale_floor(on); }));
    scale_floor_twins_.second = floor;
    layout->addWidget(scale_label_);
    layout->addWidget(slider);
    layout->addWidget(floor);
    return group;
}

QGroupBox* DisplayPanel::_build_stereo_group() {
    auto* group = new QGroupBox("Stereo 3D (Cross-Eye)");
    auto* layout = new QVBoxLayout(group);
    QCheckBox* enable = _twin_box(DisplayToggle::Stereo, "Enable Stereo View", false, group);
    enable->setToolTip(
        "Side-by-side stereo pair, free-viewed by crossing your eyes.\n"
        "Camera orbit/pan/zoom and single-node click/double-click selection\n"
        "still work; rubber-band region select is disabled while active.");
    separation_label_ = new QLabel("Eye Separation: 3.0%", group);
    // Also tenths, here of a percent: 5 to 150 gives 0.5% to 15.0%, starting at 3.0%.
    QSlider* slider = make_slider(group, 5, 150, 30);
    slider->setToolTip(
        "Eye separation as a % of camera distance -- auto-scales with zoom.\n"
        "Higher = stronger 3-D depth (and harder to fuse); lower = subtler.");
    connect(slider, &QSlider::valueChanged, this,
            context_.guard("stereo", [this](int v) { _update_stereo_separation(v); }));
    layout->addWidget(enable);
    layout->addWidget(separation_label_);
    layout->addWidget(slider);
    return group;
}

QGroupBox* DisplayPanel::_build_camera_group() {
    auto* group = new QGroupBox("Camera");
    auto* layout = new QVBoxLayout(group);
    smoothing_label_ = new QLabel("Smoothing: Off", group);
    // Hundredths of a second, so the top step of 60 is 0.60 s.
    smoothing_slider_ = make_slider(group, 0, 60, 0);
    smoothing_slider_->setToolTip(
        "0 is off: the view tracks the mouse exactly. Higher values make the camera\n"
        "ease toward where you drag, which looks smoother and buffers hand tremor;\n"
        "aim and position ease together, so the orbited object never swings out of frame.");
    connect(smoothing_slider_, &QSlider::valueChanged, this,
            context_.guard("smoothing", [this] { _update_camera_smoothing(); }));
    auto* presets = new QHBoxLayout;
    auto add_preset = [&](const QString& text, double seconds, const QString& tip) {
        auto* button = new QPushButton(text, group);
        button->setToolTip(tip);
        connect(button, &QPushButton::clicked, this, context_.guard("smoothing", [this, seconds] {
            // Rounding keeps a product that falls just under a whole number from losing a step;
            // 0.33 gives step 33.
            smoothing_slider_->setValue(static_cast<int>(std::lround(seconds * 100)));
            // setValue emits nothing when the slider already stands there, so the direct call
            // makes the preset apply in that case too. When the slider does move, the update runs
            // twice with the same values.
            _update_camera_smoothing();
        }));
        presets->addWidget(button);
    };
    add_preset("Off", 0.0, "No smoothing — the default.");
    add_preset("Ortavo", SMOOTHING_PRESET_ORTAVO,
               "Ortavo's own feel (0.33 s), without its swing-out-of-frame artifact.");
    presets->addStretch();
    smoothing_scope_ = new QComboBox(group);
    // The item data is what _update_camera_smoothing sends to the camera, so the visible text can
    // be reworded freely. QString reads the bare pointer up to a terminating zero, which these
    // constants must therefore have.
    smoothing_scope_->addItem("Left+Right drag only", QString(SCOPE_COMBO.data()));
    smoothing_scope_->addItem("All camera navigation", QString(SCOPE_ALL.data()));
    smoothing_scope_->setEnabled(false);
    smoothing_scope_->setToolTip(
        "\"Left+Right drag only\" smooths only the combined orbit-and-zoom gesture;\n"
        "\"All camera navigation\" also covers single-button orbit, pan and wheel zoom\n"
        "(the setting for tremor buffering). Free-flight Camera Mode is never smoothed.");
    // Connected after the items are added: the first addItem selects index 0 and would otherwise
    // trigger an update during construction.
    connect(smoothing_scope_, &QComboBox::currentIndexChanged, this,
            context_.guard("smoothing", [this] { _update_camera_smoothing(); }));
    layout->addWidget(smoothing_label_);
    layout->addWidget(smoothing_slider_);
    layout->addLayout(presets);
    layout->addWidget(new QLabel("Applies to:", group));
    layout->addWidget(smoothing_scope_);
    return group;
}

// ---------------------------------------------------------------------------------------------
// Setters
// ---------------------------------------------------------------------------------------------

void DisplayPanel::set_display(DisplayToggle toggle, bool on) {
    viewport_->set_display(toggle, on);
    // The lookup uses find, not operator[], so switches without twins add no empty entries to the
    // map.
    if (const auto twins = twins_.find(toggle); twins != twins_.end()) {
        sync(twins->second.first, on);
        sync(twins->second.second, on);
    }
    switch (toggle) {
        case DisplayToggle::SelectionBox:
            context_.show(on ? "Selection box shown."
                             : "Selection box hidden (selection still active).");
            break;
        case DisplayToggle::GizmoHandles:
            context_.show(on ? "Transform handles shown — drag an axis to constrain the edit."
                             : "Transform handles hidden (Move/Rotate/Size drags unchanged).");
            break;
        case DisplayToggle::Hidden:
            // Sent after the view has been given the new state, so a listener that counts visible
            // nodes can read the new setting.
            emit hiddenShownChanged();
            break;
        case DisplayToggle::FastInteraction:
            context_.show(on ? "Fast Interaction on: a cheaper picture while the view moves, "
                               "large full frames drawn a slice at a time."
                             : "Fast Interaction off: every frame is the full picture.");
            break;
        default:
            break;
    }
}

// The floor is a view setting and not a DisplayToggle, which is why it has its own pair of twins
// and its own setter.
void DisplayPanel::set_scale_floor(bool on) {
    viewport_->set_setting(&ViewSettings::enforce_scale_floor, on);
    sync(scale_floor_twins_.first, on);
    sync(scale_floor_twins_.second, on);
    context_.show(on ? "Minimum glyph size 0.2 enforced."
                     : "Minimum glyph size off — glyphs render at their authored scale.");
}

void DisplayPanel::_update_scale(int value) {
    // Step 25 becomes 2.5; dividing by 10.0 rather than 10 keeps the fraction.
    const double scale = value / 10.0;
    scale_label_->setText("Scale: " + QString::number(scale, 'f', 1));
    viewport_->set_setting(&ViewSettings::base_scale, scale);
}

void DisplayPanel::_update_stereo_separation(int value) {
    const double percent = value / 10.0;
    separation_label_->setText("Eye Separation: " + QString::number(percent, 'f', 1) + "%");
    viewport_->set_setting(&ViewSettings::stereo_separation_pct, percent);
}

void DisplayPanel::_update_camera_smoothing() {
    // tau is in seconds: step 25 gives 0.25 and "Smoothing: 0.25 s". Zero is sent on to the camera
    // as well, which is how smoothing gets switched off.
    const double tau = smoothing_slider_->value() / 100.0;
    QString label = "Smoothing: Off";
    if (tau > 0.0) {
        label = "Smoothing: " + QString::number(tau, 'f', 2) + " s";
        // Steps are 0.01 apart, so a tolerance of half a step absorbs floating-point error and
        // matches step 33 only; 32 and 34 are off by 0.01.
        if (std::abs(tau - SMOOTHING_PRESET_ORTAVO) <= 0.005) label += "  (Ortavo)";
    }
    smoothing_label_->setText(label);
    smoothing_scope_->setEnabled(tau > 0.0);
    // The string_view passed below points into this local string, which therefore has to live
    // until the call returns.
    const std::string scope = smoothing_scope_->currentData().toString().toStdString();
    viewport_->view_camera().set_smoothing(tau, std::string_view(scope));
}

void DisplayPanel::_on_fly_mode_changed(bool on) {
    sync(fly_action_, on);
    // Entering fly mode unticks the follow entry; leaving it does not tick it again.
    if (on) sync(follow_action_, false);
    context_.show(
        on ? "Camera Mode ON — Left: fly/turn · Right: look around · Both: slide · Wheel: fly  [C]"
           : "Camera Mode off",
        4000);
}

}  // namespace solvane
