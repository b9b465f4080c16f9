#include "gl/window/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDockWidget>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QStatusBar>
#include <QToolBar>
#include <algorithm>
#include <filesystem>
#include <iostream>

#include "gl/view/viewport.h"
#include "gl/window/text_lines.h"

namespace solvane {

namespace {

constexpr int DEFAULT_WIDTH = 1280;
constexpr int DEFAULT_HEIGHT = 800;

const QString FLY_MODE_TIP = lines({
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

std::filesystem::path default_app_dir() {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::canonical("/proc/self/exe", ec);
    if (ec) return std::filesystem::current_path(ec);
#if defined(SOLVANE_SOURCE_DIR) && defined(SOLVANE_BINARY_DIR)
    // A build inside the development tree counts the tree's top folder as its own.
    const auto build = std::filesystem::weakly_canonical(SOLVANE_BINARY_DIR, ec);
    const bool inside_build =
        !ec &&
        std::mismatch(build.begin(), build.end(), exe.begin(), exe.end()).first == build.end();
    if (inside_build && std::filesystem::is_directory(SOLVANE_SOURCE_DIR, ec))
        return SOLVANE_SOURCE_DIR;
#endif
    return exe.parent_path();
}

MainWindow::MainWindow() : _app_dir(default_app_dir()), nodes_(std::make_shared<NodeList>()) {
    setWindowTitle("Solvane");
    resize(DEFAULT_WIDTH, DEFAULT_HEIGHT);

    _pick_color = [this](const QColor& initial, const QString& title) {
        return QColorDialog::getColor(initial, this, title, QColorDialog::ShowAlphaChannel);
    };
    _watch_timer.setInterval(1000);
    connect(&_watch_timer, &QTimer::timeout, this,
            [this] { _guarded("watch", [this] { _watch_tick(); }); });

    _build_viewport();
    _build_menus();
    _build_manipulate_toolbar();
    _build_camera_toolbar();
    _build_properties_dock();
    _build_node_table_dock();
    _build_status_bar();
    _build_selection_connections();
    _build_editing_connections();
}

MainWindow::~MainWindow() = default;

void MainWindow::_guarded(const char* what, const std::function<void()>& command) noexcept {
    try {
        command();
    } catch (const std::exception& e) {
        std::cerr << "[MainWindow] " << what << ": " << e.what() << '\n';
        statusBar()->showMessage(QString("Error: ") + QString::fromUtf8(e.what()));
    } catch (...) {
        std::cerr << "[MainWindow] " << what << ": unknown failure\n";
        statusBar()->showMessage("Error: unknown failure");
    }
}

// ---------------------------------------------------------------------------------------------
// Construction
// ---------------------------------------------------------------------------------------------

void MainWindow::_build_viewport() {
    viewport_ = new Viewport(this);
    connect(viewport_, &Viewport::drawLimitChanged, this,
            _guard("draw limit", &MainWindow::_on_draw_limit_changed));
    connect(viewport_, &Viewport::fpsUpdated, this, _guard("fps", &MainWindow::_on_fps_updated));
    connect(viewport_, &Viewport::tagToggled, this, _guard("tags", &MainWindow::_on_tag_toggled));
    connect(viewport_, &Viewport::quickSaveRequested, this,
            _guard("quick save", &MainWindow::_quick_save));
    connect(viewport_, &Viewport::cameraChanged, this,
            _guard("camera", &MainWindow::_on_camera_changed));
    connect(viewport_, &Viewport::flyModeChanged, this,
            _guard("fly mode", &MainWindow::_on_fly_mode_changed));
    setCentralWidget(viewport_);
    viewport_->set_nodes(nodes_);
}

QAction* MainWindow::_add_action(QMenu* menu, const QString& text, std::function<void()> command,
                                 const QString& shortcut, const QString& tip) {
    QAction* action = menu->addAction(text);
    if (!shortcut.isEmpty()) action->setShortcut(QKeySequence(shortcut));
    if (!tip.isEmpty()) action->setToolTip(tip);
    connect(action, &QAction::triggered, this, [this, text, command = std::move(command)] {
        _guarded(text.toUtf8().constData(), command);
    });
    return action;
}

QAction* MainWindow::_add_toggle(QMenu* menu, const QString& text, bool on,
                                 std::function<void(bool)> setter, const QString& shortcut,
                                 const QString& tip) {
    QAction* action = menu->addAction(text);
    action->setCheckable(true);
    action->setChecked(on);
    if (!shortcut.isEmpty()) action->setShortcut(QKeySequence(shortcut));
    if (!tip.isEmpty()) action->setToolTip(tip);
    connect(action, &QAction::triggered, this, [this, text, setter = std::move(setter)](bool c) {
        _guarded(text.toUtf8().constData(), [&] { setter(c); });
    });
    return action;
}

void MainWindow::_build_menus() {
    QMenu* file = menuBar()->addMenu("&File");
    _add_action(
        file, "&Open Node CSV…", [this] { _open_csv(); }, "Ctrl+O");
    _add_action(
        file, "&Merge Node CSV…", [this] { _merge_csv(); }, "Ctrl+M",
        lines({"Load a second node CSV (and its companion tag file) INTO the",
               "current scene instead of replacing it. The merged nodes get fresh",
               "ids above the existing ones and keep their own coordinates, so the",
               "two scenes overlay in the same world space.  [Ctrl+M]"}));
    _watch_act = _add_toggle(
        file, "Watch and &Reload", false, [this](bool on) { _toggle_watch_reload(on); }, "Ctrl+R",
        lines({"Watch the open node CSV on disk and hot-reload the scene",
               "whenever another program rewrites it (e.g. a data generator",
               "running with --watch). Camera, selection, and Channels playback",
               "survive each reload.  [Ctrl+R]"}));
    _save_act = _add_action(
        file, "&Save", [this] { _save_csv(); }, "Ctrl+S");
    _save_act->setEnabled(false);
    _add_action(
        file, "Save &As…", [this] { _save_csv_as(); }, "Ctrl+Shift+S");
    file->addSeparator();
    _add_action(
        file, "Save &Scene as PNG…", [this] { _save_scene_png(); }, "F12",
        "Save the current viewport as a PNG image  [F12]");
    file->addSeparator();
    _add_action(file, "&Quit", [this] { close(); });
    _build_edit_menu();

    QMenu* view = view_menu_ = menuBar()->addMenu("&View");
    auto twin = [this](const char* key, QAction* action) { display_twins_[key].first = action; };
    twin("axes", _add_toggle(view, "Show &Axes", true, [this](bool on) { _set_axes(on); }));
    twin("grid", _add_toggle(view, "Show &Grid", true, [this](bool on) { _set_grid(on); }));
    twin("hidden",
         _add_toggle(view, "Show &Hidden Nodes", false, [this](bool on) { _set_hidden(on); }));
    twin("tags", _add_toggle(
                     view, "Show Tag &Labels", false, [this](bool on) { _set_tags(on); }, {},
                     "Toggle tag text display  [T]"));
    twin("selection_box",
         _add_toggle(
             view, "Show Selection &Box", true, [this](bool on) { _set_selection_box(on); },
             "Ctrl+B",
             lines({"Draw the yellow bounding box around selected nodes.",
                    "Uncheck for a selection-free screengrab without losing the",
                    "selection -- manipulation and selection keys keep working.", "[Ctrl+B]"})));
    _add_toggle(
        view, "Show Transform &Handles", true, [this](bool on) { _set_gizmo_handles(on); }, {},
        lines({"Draw the red/green/blue X/Y/Z handles on the selected node while",
               "Move, Rotate or Size is armed, and let them be dragged directly.",
               "Unchecking leaves the armed mode and its free-form axis drags",
               "exactly as they were -- only the on-screen handles go away."}));
    twin("scale_floor", _add_toggle(
                            view, "Enforce &Minimum Glyph Size (0.2)", false,
                            [this](bool on) { _set_scale_floor(on); }, {}, SCALE_FLOOR_TIP));
    view->addSeparator();
    twin("stereo", _add_toggle(
                       view, "Stereo &3D (Cross-Eye)", false, [this](bool on) { _set_stereo(on); },
                       {}, STEREO_TIP));
    view->addSeparator();
    pause_act_ = _add_toggle(
        view, "&Pause Rate Animation", false, [this](bool on) { _toggle_rates_paused(on); }, "P",
        lines({"Freeze all translate_rate/rotate_rate/scale_rate animation in place",
               "(e.g. to Save a static snapshot mid-evolution of a Hyperglyph),",
               "then resume with the original rates unchanged.  [P]"}));
    view->addSeparator();
    fly_act_ = _add_toggle(
        view, "&Camera Mode (Free Flight)", false, [this](bool on) { viewport_->set_fly_mode(on); },
        {}, FLY_MODE_TIP);
    follow_act_ = _add_toggle(
        view, "&Follow Selected Node", false, [this](bool on) { _set_follow(on); }, "F",
        lines({"Keep the camera centered on the selected node as it moves",
               "(the first selected node in the table when several are selected).",
               "Orbit and zoom stay live while following; panning is overridden.  [F]"}));
    _add_action(view, "Reset &Camera", [this] { _reset_camera(); });
}

void MainWindow::_build_manipulate_toolbar() {
    QToolBar* bar = new QToolBar("Manipulate", this);
    bar->setObjectName("manipulateToolbar");
    bar->setMovable(false);
    addToolBar(bar);
    view_menu_->addAction(bar->toggleViewAction());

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
        auto* button = new QPushButton(mode_label(mode), bar);
        button->setCheckable(true);
        button->setEnabled(false);
        button->setToolTip(tip);
        connect(button, &QPushButton::clicked, this,
                [this, mode] { _guarded("mode", [&] { _on_mode_button_clicked(mode); }); });
        bar->addWidget(button);
        _mode_buttons[mode] = button;
    }
    bar->addSeparator();
    const std::array<const char*, 3> axes{"X", "Y", "Z"};
    for (std::size_t i = 0; i < axes.size(); ++i) {
        axis_boxes_[i] = new QCheckBox(axes[i], bar);
        axis_boxes_[i]->setChecked(true);
        connect(axis_boxes_[i], &QCheckBox::toggled, this,
                [this] { _guarded("axes", [this] { _on_gizmo_axis_toggled(); }); });
        bar->addWidget(axis_boxes_[i]);
    }
    bar->setToolTip(lines(
        {"Confine Move/Rotate/Size drags to these axes.",
         "With all three checked: LeftButton drags the first two, RightButton drags the third.",
         "With one or two checked: LeftButton drags them directly, RightButton always orbits the "
         "camera."}));
}

void MainWindow::_build_camera_toolbar() {
    QToolBar* bar = new QToolBar("Camera", this);
    bar->setObjectName("cameraToolbar");
    bar->setMovable(false);
    addToolBar(bar);
    view_menu_->addAction(bar->toggleViewAction());

    const std::vector<std::string> names = viewport_->camera_names();
    for (std::size_t i = 0; i < names.size(); ++i) {
        auto* button = new QPushButton(QString::fromStdString(names[i]), bar);
        button->setCheckable(true);
        button->setChecked(i == 0);
        button->setToolTip(
            i == 0 ? "Free orbit/pan/zoom camera.  [Shift+C cycles]"
                   : "Fixed reference view: zoom only, no orbit/pan.  [Shift+C cycles]");
        const int index = static_cast<int>(i);
        connect(button, &QPushButton::clicked, this,
                [this, index] { _guarded("camera", [&] { viewport_->select_camera(index); }); });
        bar->addWidget(button);
        _camera_buttons.push_back(button);
    }
    bar->addSeparator();
    fly_button_ = new QPushButton("Fly", bar);
    fly_button_->setCheckable(true);
    fly_button_->setToolTip(FLY_MODE_TIP);
    connect(fly_button_, &QPushButton::clicked, this,
            [this](bool on) { _guarded("fly mode", [&] { viewport_->set_fly_mode(on); }); });
    bar->addWidget(fly_button_);
}

void MainWindow::_build_properties_dock() {
    auto* dock = new QDockWidget("Properties", this);
    dock->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    dock->setMinimumWidth(200);
    auto* scroll = new QScrollArea(dock);
    scroll->setWidgetResizable(true);
    auto* panel_widget = new QWidget(scroll);
    auto* panel = new QVBoxLayout(panel_widget);
    panel->setAlignment(Qt::AlignTop);
    panel->setSpacing(8);
    // Later groups (scene settings, creation, selection, inspector, ...) slot in between.
    _build_display_group(panel);
    _build_global_scale_group(panel);
    _build_stereo_group(panel);
    _build_camera_group(panel);
    _build_scene_info_group(panel);
    _build_inspector_group(panel);
    _build_create_group(panel);
    _build_delete_group(panel);
    panel->addStretch();
    scroll->setWidget(panel_widget);
    dock->setWidget(scroll);
    addDockWidget(Qt::LeftDockWidgetArea, dock);
    view_menu_->addSeparator();
    QAction* toggle = dock->toggleViewAction();
    toggle->setShortcut(QKeySequence("Ctrl+P"));
    view_menu_->addAction(toggle);
}

void MainWindow::_build_status_bar() {
    auto* bar = new QStatusBar(this);
    setStatusBar(bar);
    bar->showMessage("Ready — File > Open Node CSV to load data.");
    fps_label_ = new QLabel("-- fps", bar);
    fps_label_->setMinimumWidth(70);
    fps_label_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    bar->addPermanentWidget(fps_label_);
}

// ---------------------------------------------------------------------------------------------
// Window handlers
// ---------------------------------------------------------------------------------------------

void MainWindow::_update_stats(const std::optional<QString>& file_name) {
    const NodeList& list = *nodes_;
    std::size_t visible = 0;
    for (const NodePtr& node : list)
        if (node->hide == 0 && !is_non_visual_type(node->type)) ++visible;
    if (file_name) file_label_->setText("File: " + *file_name);
    nodes_label_->setText("Nodes: " + QString::number(list.size()));
    visible_label_->setText("Visible: " + QString::number(visible));
}

void MainWindow::_on_fps_updated(float fps) {
    fps_label_->setText(QString::number(fps, 'f', 1) + " fps");
}

void MainWindow::_on_draw_limit_changed(int visible, int total) {
    visible_label_->setText("Visible: " + QString::number(visible));
    if (visible >= total) {
        statusBar()->showMessage(QString("All %1 nodes visible  (Shift+\\ to restore)").arg(total));
    } else {
        statusBar()->showMessage(QString("Draw limit: %1 / %2 nodes  (\\ halve · Shift+\\ double)")
                                     .arg(visible)
                                     .arg(total));
    }
}

void MainWindow::_on_camera_changed(int index) {
    for (std::size_t i = 0; i < _camera_buttons.size(); ++i) {
        const QSignalBlocker block(_camera_buttons[i]);
        _camera_buttons[i]->setChecked(static_cast<int>(i) == index);
    }
    const std::vector<std::string> names = viewport_->camera_names();
    if (index >= 0 && static_cast<std::size_t>(index) < names.size())
        statusBar()->showMessage("Camera: " + QString::fromStdString(names[index]), 2000);
}

void MainWindow::_on_fly_mode_changed(bool on) {
    {
        const QSignalBlocker block_button(fly_button_);
        const QSignalBlocker block_action(fly_act_);
        fly_button_->setChecked(on);
        fly_act_->setChecked(on);
    }
    if (on && follow_act_->isChecked()) {
        const QSignalBlocker block(follow_act_);
        follow_act_->setChecked(false);
    }
    statusBar()->showMessage(
        on ? "Camera Mode ON — Left: fly/turn · Right: look around · Both: slide · Wheel: fly  [C]"
           : "Camera Mode off",
        4000);
}

void MainWindow::_on_tag_toggled(bool on) {
    auto& [action, box] = display_twins_["tags"];
    const QSignalBlocker block_action(action);
    const QSignalBlocker block_box(box);
    action->setChecked(on);
    box->setChecked(on);
}

void MainWindow::_on_mode_button_clicked(GizmoMode mode) {
    _set_gizmo_mode(_gizmo_mode == mode ? std::nullopt : std::optional(mode));
}

void MainWindow::_set_gizmo_mode(std::optional<GizmoMode> mode) {
    _gizmo_mode = mode;
    for (auto& [button_mode, button] : _mode_buttons) {
        const QSignalBlocker block(button);
        button->setChecked(mode == button_mode);
    }
    viewport_->set_gizmo_mode(mode);
    if (!mode) return;
    QString hint = viewport_->settings().show_gizmo_handles
                       ? "drag a handle for one axis, or drag anywhere else for the free-form drag"
                       : "drag to edit the checked axes";
    if (*mode == GizmoMode::Size && viewport_->settings().uniform_scale)
        hint += "; X/Y/Z locked together";
    statusBar()->showMessage(QString(mode_label(*mode)) + " mode — " + hint + ".", 5000);
}

void MainWindow::_on_gizmo_axis_toggled() {
    std::array<bool, 3> axes = viewport_->settings().gizmo_axes;
    for (std::size_t i = 0; i < axis_boxes_.size(); ++i) axes[i] = axis_boxes_[i]->isChecked();
    viewport_->set_gizmo_axes(axes);
}

}  // namespace solvane
