// The display, scale, stereo and camera controls of the View menu and the Properties panel.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QStatusBar>
#include <QVBoxLayout>
#include <cmath>

#include "core/camera/camera_smoothing.h"
#include "gl/view/viewport.h"
#include "gl/window/main_window.h"

namespace solvane {

namespace {

// Builds the panel groups for display, scale, stereo, camera smoothing and scene info, and holds
// the setters behind them. A control's signal goes through _guarded to a setter, which passes the
// value to the viewport and then, for a switch that also exists in the menu, brings its twin in
// step through display_twins_. Sliders carry whole numbers, and the _update_ methods divide them
// into the real unit. The menu must be built before the global scale group, which copies a tooltip
// from a menu action.
constexpr double SMOOTHING_PRESET_ORTAVO = 0.33;

// The range goes in first because QSlider clamps a value to its range. The value is set before the
// caller connects a handler, so building a slider runs no update; the label's starting text must
// therefore match it, as "Scale: 1.0" does for 10.
QSlider* make_slider(QWidget* parent, int min, int max, int value) {
    auto* slider = new QSlider(Qt::Horizontal, parent);
    slider->setRange(min, max);
    slider->setValue(value);
    slider->setTickInterval(10);
    slider->setTickPosition(QSlider::TicksBelow);
    return slider;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Panel groups
// ---------------------------------------------------------------------------------------------

void MainWindow::_build_display_group(QVBoxLayout* panel) {
    auto* group = new QGroupBox("Display");
    auto* layout = new QVBoxLayout(group);
    auto add_box = [&](const char* key, const QString& text, bool on,
                       void (MainWindow::*setter)(bool), const QString& tip = {}) {
        auto* box = new QCheckBox(text, group);
        // Checked before the connection below is made, so the starting state is not sent to the
        // viewport. It must therefore match what the viewport starts with.
        box->setChecked(on);
        if (!tip.isEmpty()) box->setToolTip(tip);
        // setter is captured by value because the box can be toggled long after add_box and its
        // arguments are gone.
        connect(box, &QCheckBox::toggled, this,
                [this, setter](bool c) { _guarded("display", [&] { (this->*setter)(c); }); });
        layout->addWidget(box);
        // Fills the panel half of the pair; the menu action is the other half. A null key, as for
        // the selected-only labels, leaves the box without a twin.
        if (key != nullptr) display_twins_[key].second = box;
    };
    add_box("axes", "Show Axes", true, &MainWindow::_set_axes);
    add_box("grid", "Show Grid", true, &MainWindow::_set_grid);
    add_box("hidden", "Show Hidden Nodes", false, &MainWindow::_set_hidden);
    add_box("tags", "Show Tag Labels", false, &MainWindow::_set_tags,
            "Toggle tag text display in 3D view  [T]");
    add_box(nullptr, "Show Tag Labels of Selected", false, &MainWindow::_set_tags_selected_only,
            "When checked, only selected nodes' tag labels are drawn.");
    panel->addWidget(group);
}

void MainWindow::_build_global_scale_group(QVBoxLayout* panel) {
    auto* group = new QGroupBox("Global Scale");
    auto* layout = new QVBoxLayout(group);
    scale_label_ = new QLabel("Scale: 1.0", group);
    // Steps of a tenth: 1 to 100 stands for 0.1 to 10.0, starting at 1.0.
    QSlider* slider = make_slider(group, 1, 100, 10);
    connect(slider, &QSlider::valueChanged, this,
            [this](int v) { _guarded("scale", [&] { _update_scale(v); }); });
    auto* floor = new QCheckBox("Enforce Minimum Glyph Size (0.2)", group);
    // Reads the menu action's tooltip, so that action must already be in display_twins_ when this
    // group is built.
    floor->setToolTip(display_twins_["scale_floor"].first->toolTip());
    connect(floor, &QCheckBox::toggled, this,
            [this](bool c) { _guarded("scale floor", [&] { _set_scale_floor(c); }); });
    display_twins_["scale_floor"].second = floor;
    layout->addWidget(scale_label_);
    layout->addWidget(slider);
    layout->addWidget(floor);
    panel->addWidget(group);
}

void MainWindow::_build_stereo_group(QVBoxLayout* panel) {
    auto* group = new QGroupBox("Stereo 3D (Cross-Eye)");
    auto* layout = new QVBoxLayout(group);
    auto* enable = new QCheckBox("Enable Stereo View", group);
    enable->setToolTip(
        "Side-by-side stereo pair, free-viewed by crossing your eyes.\n"
        "Camera orbit/pan/zoom and single-node click/double-click selection\n"
        "still work; rubber-band region select is disabled while active.");
    connect(enable, &QCheckBox::toggled, this,
            [this](bool c) { _guarded("stereo", [&] { _set_stereo(c); }); });
    display_twins_["stereo"].second = enable;
    separation_label_ = new QLabel("Eye Separation: 3.0%", group);
    // Tenths of a percent: 5 to 150 gives 0.5 to 15.0, and the start at 30 agrees with the 3.0% in
    // the label.
    QSlider* slider = make_slider(group, 5, 150, 30);
    slider->setToolTip(
        "Eye separation as a % of camera distance -- auto-scales with zoom.\n"
        "Higher = stronger 3-D depth (and harder to fuse); lower = subtler.");
    connect(slider, &QSlider::valueChanged, this,
            [this](int v) { _guarded("stereo", [&] { _update_stereo_separation(v); }); });
    layout->addWidget(enable);
    layout->addWidget(separation_label_);
    layout->addWidget(slider);
    panel->addWidget(group);
}

void MainWindow::_build_camera_group(QVBoxLayout* panel) {
    auto* group = new QGroupBox("Camera");
    auto* layout = new QVBoxLayout(group);
    smoothing_label_ = new QLabel("Smoothing: Off", group);
    // Hundredths of a second, so the longest setting is 60 / 100 = 0.60 s.
    smoothing_slider_ = make_slider(group, 0, 60, 0);
    smoothing_slider_->setToolTip(
        "0 is off: the view tracks the mouse exactly. Higher values make the camera\n"
        "ease toward where you drag, which looks smoother and buffers hand tremor;\n"
        "aim and position ease together, so the orbited object never swings out of frame.");
    connect(smoothing_slider_, &QSlider::valueChanged, this,
            [this] { _guarded("smoothing", [this] { _update_camera_smoothing(); }); });
    auto* presets = new QHBoxLayout;
    auto add_preset = [&](const QString& text, double seconds, const QString& tip) {
        auto* button = new QPushButton(text, group);
        button->setToolTip(tip);
        connect(button, &QPushButton::clicked, this, [this, seconds] {
            _guarded("smoothing", [&] {
                // Rounded, not truncated: a product such as 0.29 * 100 comes out just below 29 in
                // binary, and a plain cast would give 28. The Ortavo preset lands on 33.
                smoothing_slider_->setValue(static_cast<int>(std::lround(seconds * 100)));
                // setValue emits nothing when the slider already stands at the preset, so the
                // update is also called directly. When the value does change, the update runs
                // twice with the same values.
                _update_camera_smoothing();
            });
        });
        presets->addWidget(button);
    };
    add_preset("Off", 0.0, "No smoothing — the default.");
    add_preset("Ortavo", SMOOTHING_PRESET_ORTAVO,
               "Ortavo's own feel (0.33 s), without its swing-out-of-frame artifact.");
    presets->addStretch();
    smoothing_scope_ = new QComboBox(group);
    smoothing_scope_->addItem("Left+Right drag only", QString(SCOPE_COMBO.data()));
    smoothing_scope_->addItem("All camera navigation", QString(SCOPE_ALL.data()));
    smoothing_scope_->setEnabled(false);
    smoothing_scope_->setToolTip(
        "\"Left+Right drag only\" smooths only the combined orbit-and-zoom gesture;\n"
        "\"All camera navigation\" also covers single-button orbit, pan and wheel zoom\n"
        "(the setting for tremor buffering). Free-flight Camera Mode is never smoothed.");
    // Connected after the items are in: adding the first one moves the index from -1 to 0, which
    // would already run the update.
    connect(smoothing_scope_, &QComboBox::currentIndexChanged, this,
            [this] { _guarded("smoothing", [this] { _update_camera_smoothing(); }); });
    layout->addWidget(smoothing_label_);
    layout->addWidget(smoothing_slider_);
    layout->addLayout(presets);
    layout->addWidget(new QLabel("Applies to:", group));
    layout->addWidget(smoothing_scope_);
    panel->addWidget(group);
}

void MainWindow::_build_scene_info_group(QVBoxLayout* panel) {
    auto* group = new QGroupBox("Scene Info");
    auto* layout = new QVBoxLayout(group);
    file_label_ = new QLabel("File: —", group);
    nodes_label_ = new QLabel("Nodes: —", group);
    visible_label_ = new QLabel("Visible: —", group);
    // Has no handler: _write_node_and_tag reads the box at the moment of saving.
    _cb_save_tag = new QCheckBox("Also Save Tag File", group);
    _cb_save_tag->setChecked(true);
    _cb_save_tag->setToolTip(
        "When checked, Save/Save As also writes a companion hl_tag.csv-style\n"
        "file (id,table_id,record_id,title) for any node with tag text or a link.\n"
        "Only possible when the node file's name ends in 'node' (e.g. hl_node.csv).\n"
        "The K key always saves both, regardless of this checkbox.");
    layout->addWidget(file_label_);
    layout->addWidget(nodes_label_);
    layout->addWidget(visible_label_);
    layout->addWidget(_cb_save_tag);
    panel->addWidget(group);
}

// ---------------------------------------------------------------------------------------------
// Setters: each keeps the view, the menu entry and the panel control in step
// ---------------------------------------------------------------------------------------------

namespace {

// Setting a twin to the state it has emits nothing, so the twins cannot loop.
void sync_twins(std::pair<QAction*, QCheckBox*>& twins, bool on) {
    // Either half may be null when a switch exists in one place. After a click on the panel box,
    // the box already has the new state and is skipped, while the menu action is changed with its
    // signals blocked, so the setter does not run a second time.
    if (twins.first != nullptr && twins.first->isChecked() != on) {
        const QSignalBlocker block(twins.first);
        twins.first->setChecked(on);
    }
    if (twins.second != nullptr && twins.second->isChecked() != on) {
        const QSignalBlocker block(twins.second);
        twins.second->setChecked(on);
    }
}

}  // namespace

void MainWindow::_set_axes(bool on) {
    viewport_->set_display(DisplayToggle::Axes, on);
    sync_twins(display_twins_["axes"], on);
}

void MainWindow::_set_grid(bool on) {
    viewport_->set_display(DisplayToggle::Grid, on);
    sync_twins(display_twins_["grid"], on);
}

void MainWindow::_set_hidden(bool on) {
    viewport_->set_display(DisplayToggle::Hidden, on);
    sync_twins(display_twins_["hidden"], on);
    _update_stats();
}

void MainWindow::_set_tags(bool on) {
    viewport_->set_display(DisplayToggle::Tags, on);
    sync_twins(display_twins_["tags"], on);
}

void MainWindow::_set_tags_selected_only(bool on) {
    viewport_->set_display(DisplayToggle::TagsSelectedOnly, on);
}

void MainWindow::_set_selection_box(bool on) {
    viewport_->set_display(DisplayToggle::SelectionBox, on);
    // No group above registers a box under this key, so just the menu half, when present, is
    // brought in step.
    sync_twins(display_twins_["selection_box"], on);
    statusBar()->showMessage(on ? "Selection box shown."
                                : "Selection box hidden (selection still active).");
}

void MainWindow::_set_gizmo_handles(bool on) {
    viewport_->set_display(DisplayToggle::GizmoHandles, on);
    statusBar()->showMessage(on ? "Transform handles shown — drag an axis to constrain the edit."
                                : "Transform handles hidden (Move/Rotate/Size drags unchanged).");
}

void MainWindow::_set_scale_floor(bool on) {
    viewport_->set_enforce_scale_floor(on);
    sync_twins(display_twins_["scale_floor"], on);
    statusBar()->showMessage(
        on ? "Minimum glyph size 0.2 enforced."
           : "Minimum glyph size off — glyphs render at their authored scale.");
}

void MainWindow::_set_stereo(bool on) {
    viewport_->set_display(DisplayToggle::Stereo, on);
    sync_twins(display_twins_["stereo"], on);
}

void MainWindow::_set_follow(bool on) {
    viewport_->set_follow_selected(on);
}

void MainWindow::_update_scale(int value) {
    const double scale = value / 10.0;
    scale_label_->setText("Scale: " + QString::number(scale, 'f', 1));
    viewport_->set_base_scale(scale);
}

void MainWindow::_update_stereo_separation(int value) {
    // A slider value of 47 becomes 4.7, passed on as a percentage and not as a fraction.
    const double percent = value / 10.0;
    separation_label_->setText("Eye Separation: " + QString::number(percent, 'f', 1) + "%");
    viewport_->set_stereo_separation_pct(percent);
}

// Shared by the slider, the presets and the scope box: it reads both controls anew instead of
// taking a value, so it does not matter which one changed.
void MainWindow::_update_camera_smoothing() {
    const double tau = smoothing_slider_->value() / 100.0;
    QString label = "Smoothing: Off";
    if (tau > 0.0) {
        label = "Smoothing: " + QString::number(tau, 'f', 2) + " s";
        // Half a slider step of tolerance: 33 gives 0.33 and matches, while 32 and 34 are 0.01
        // away and do not. This avoids comparing doubles for equality.
        if (std::abs(tau - SMOOTHING_PRESET_ORTAVO) <= 0.005) label += "  (Ortavo)";
    }
    smoothing_label_->setText(label);
    // With smoothing off there is nothing for the scope to apply to; the chosen scope is kept and
    // still sent.
    smoothing_scope_->setEnabled(tau > 0.0);
    // The view passed below points into this string, which is gone when the method returns.
    const std::string scope = smoothing_scope_->currentData().toString().toStdString();
    viewport_->set_camera_smoothing(tau, std::string_view(scope));
}

}  // namespace solvane
