/*
 * Assembles the main window: it creates the document, the viewport, the table and the command
 * units, then places their menus, toolbars and panels. Units receive references to the ones they
 * work with, so creation order matters, and menus must exist before the toolbars and docks that
 * add their toggles to View. Once built, the window mostly relays signals: document changes go to
 * the table, title and selection, and selection changes go to the viewport. Closing first asks the
 * file unit whether unsaved changes may go.
 */
#include "gl/window/main_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QColorDialog>
#include <QDockWidget>
#include <QGroupBox>
#include <QLabel>
#include <QMenuBar>
#include <QScrollArea>
#include <QStatusBar>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>
#include <utility>

#include "gl/common/view_settings.h"
#include "gl/common/wheel_guard.h"
#include "gl/document/map_legend.h"
#include "gl/document/scene_document.h"
#include "gl/document/selection.h"
#include "gl/playback/channel_playback.h"
#include "gl/view/viewport.h"
#include "gl/window/attribute_cycle_commands.h"
#include "gl/window/basemap_command.h"
#include "gl/window/camera_toolbar.h"
#include "gl/window/collapse_commands.h"
#include "gl/window/create_panel.h"
#include "gl/window/display_panel.h"
#include "gl/window/draw_commands.h"
#include "gl/window/draw_mode_controls.h"
#include "gl/window/edit_commands.h"
#include "gl/window/export_commands.h"
#include "gl/window/file_commands.h"
#include "gl/window/find_bar.h"
#include "gl/window/glyph_tools.h"
#include "gl/window/grid_commands.h"
#include "gl/window/help_commands.h"
#include "gl/window/import_commands.h"
#include "gl/window/import_data_command.h"
#include "gl/window/inspector_panel.h"
#include "gl/window/layout_commands.h"
#include "gl/window/link_commands.h"
#include "gl/window/manipulate_toolbar.h"
#include "gl/window/map_panel.h"
#include "gl/window/media_commands.h"
#include "gl/window/messages_dock.h"
#include "gl/window/new_object_choices.h"
#include "gl/window/node_table.h"
#include "gl/window/open_menus.h"
#include "gl/window/recent_files.h"
#include "gl/window/scene_info_panel.h"
#include "gl/window/scene_settings_panel.h"
#include "gl/window/select_by_panel.h"
#include "gl/window/selection_commands.h"
#include "gl/window/selection_save_command.h"
#include "gl/window/video_commands.h"
#include "gl/window/visibility_commands.h"
#include "gl/window/world_grid_panel.h"

namespace solvane {

namespace {

// Starting size in Qt's device-independent pixels.
constexpr int DEFAULT_WIDTH = 1280;
constexpr int DEFAULT_HEIGHT = 800;

}  // namespace

// context_ is built from window_settings_, so the settings member has to be initialized first. A
// color picker supplied in the settings replaces the dialog; otherwise the lambda below is used.
MainWindow::MainWindow(WindowSettings settings)
    : window_settings_(std::move(settings)),
      context_(
          this, window_settings_.pick_color
                    ? window_settings_.pick_color
                    : [this](const QColor& initial, const QString& title, bool with_alpha) {
                          // getColor returns an invalid QColor when the dialog is cancelled, so
                          // users of the picker have to expect one.
                          return QColorDialog::getColor(initial, this, title,
                                                        with_alpha
                                                            ? QColorDialog::ShowAlphaChannel
                                                            : QColorDialog::ColorDialogOptions{});
                      }) {
    // "[*]" shows the unsaved-changes mark.
    _update_title();
    resize(DEFAULT_WIDTH, DEFAULT_HEIGHT);
    new WheelGuard(this);

    // The units come first because every later step uses them. _build_menus then sets view_menu_,
    // to which the toolbars, both docks and the status bar step append their toggles; running one
    // of those earlier would use a menu that is not there yet.
    _build_units();
    _build_menus();
    _build_toolbars();
    _build_properties_dock();
    _build_node_table_dock();
    _build_status_bar();
    // Comes after the table, selection and viewport are in place, since the handlers it connects
    // use all three.
    _connect_document();
    // Last, so that Help ends the menu bar.
    help_ = new HelpCommands(context_, this);
    help_->build_menu(menuBar()->addMenu("&Help"));
}

// Nothing is released by hand: QObject deletes the children parented to this window.
MainWindow::~MainWindow() = default;

// ---------------------------------------------------------------------------------------------
// Construction
// ---------------------------------------------------------------------------------------------

// The document first, then what shows it, then the units that change it.
void MainWindow::_build_units() {
    // The document is needed by nearly everything below, so it comes first. From here on, a unit
    // may take a reference only to one created above it, because the pointers are dereferenced on
    // the spot.
    document_ = new SceneDocument(this);
    viewport_ = new Viewport(this);
    viewport_->set_document(document_);
    // Viewport failures are shown through the same context_ as the messages of the commands.
    viewport_->set_failure_report([this](const QString& message) { context_.show(message); });
    setCentralWidget(viewport_);
    // Created without a parent; _build_node_table_dock gives it one. The first fill is done here
    // because the document's signals are not connected until later.
    table_ = new NodeTableView;
    table_->set_document(document_);
    table_->set_nodes(document_->nodes());
    // The selection works on the table, so the table must exist first. The document gets the
    // selection afterwards through a setter, as it was created before it.
    selection_ = new Selection(table_, this);
    document_->set_selection(selection_);

    // This panel, the create panel, the inspector and the world grid panel get no parent here.
    // They are adopted when _build_properties_dock adds them to its layout.
    info_ = new SceneInfoPanel(*document_, viewport_, context_);
    new_objects_ = new NewObjectChoices(this);
    create_ = new CreatePanel(*new_objects_, context_);
    display_ = new DisplayPanel(viewport_, context_, this);
    settings_ = new SceneSettingsPanel(*document_, viewport_, context_, this);
    inspector_ = new InspectorPanel(*document_, *selection_, viewport_, context_);
    media_ = new MediaCommands(viewport_, *selection_, context_, window_settings_.app_dir, this);
    playback_ = new ChannelPlayback(*document_, viewport_, context_, this);
    basemap_ = new BasemapCommand(*document_, *selection_, *media_, viewport_, context_, this);
    files_ = new FileCommands(*document_, *selection_, viewport_, *media_, *playback_, context_,
                              window_settings_.app_dir, this);
    // Passes on the setting before closeEvent can call may_discard_changes.
    files_->set_ask_before_discarding(window_settings_.ask_before_discarding);
    exports_ = new ExportCommands(*document_, viewport_, context_, this);
    selection_save_ = new SelectionSaveCommand(*document_, *selection_, context_, this);
    edits_ = new EditCommands(*document_, *selection_, viewport_, *new_objects_, context_, this);
    // The create panel is given no editing unit; it emits requests, and the connections here and
    // below pass them to the edit and grid units.
    connect(create_, &CreatePanel::createRequested, edits_,
            context_.guard("create", [this] { edits_->_on_create_node(); }));
    connect(create_, &CreatePanel::createChildRequested, edits_,
            context_.guard("create", [this] { edits_->_create_child_node(); }));
    imports_ = new ImportCommands(*document_, *selection_, viewport_, *files_, *media_, *edits_,
                                  context_, this);
    // An imported mesh is offered in both panels, so both listen to the same signal.
    connect(imports_, &ImportCommands::meshImported, create_, &CreatePanel::add_mesh_entry);
    connect(imports_, &ImportCommands::meshImported, inspector_, &InspectorPanel::add_mesh_entry);
    // A saved selection is reported to the import unit, converted from QString to a filesystem
    // path.
    connect(selection_save_, &SelectionSaveCommand::saved, imports_,
            context_.guard("save selection", [this](const QString& path) {
                imports_->note_saved(std::filesystem::path(path.toStdString()));
            }));
    import_data_ = new ImportDataCommand(*document_, *selection_, *files_, context_, this);
    // A callback rather than a fixed folder, so the import asks the file unit for its folder
    // whenever it needs one.
    import_data_->set_start_folder([this] { return files_->dialog_folder(); });
    layouts_ = new LayoutCommands(*document_, *selection_, viewport_, context_, this);
    recent_ = new RecentFiles(this);
    files_->set_recent_files(recent_);
    open_menus_ = new OpenMenus(*document_, *files_, *imports_, *recent_, context_, this);
    open_menus_->set_example_folders(default_example_folders(window_settings_.app_dir));
    selecting_ = new SelectionCommands(*document_, *selection_, viewport_, table_, context_, this);
    grids_ = new GridCommands(*document_, *selection_, viewport_, *edits_, context_, this);
    connect(create_, &CreatePanel::createGridRequested, grids_,
            context_.guard("World Grid", [this] { grids_->_create_world_grid(); }));
    draws_ = new DrawCommands(*document_, *selection_, viewport_, *new_objects_, *grids_, context_,
                              this);
    // The draw controls are shown inside the create panel although the draw unit makes them; the
    // panel was built before that unit, so they are added afterwards.
    create_->add_below(draws_->controls());
    glyph_tools_ = new GlyphTools(*document_, *selection_, viewport_, *draws_, context_, this);
    video_ = new VideoCommands(*document_, viewport_, *playback_, context_, this);
    grid_panel_ = new WorldGridPanel(*document_, *selection_, context_);
    visibility_ = new VisibilityCommands(*document_, *selection_, viewport_, context_, this);
    collapsing_ = new CollapseCommands(*document_, *selection_, context_, this);
    cycling_ = new AttributeCycleCommands(*document_, *selection_, viewport_, context_, this);
    select_by_ = new SelectByPanel(*document_, *selection_, *selecting_, context_, this);
    legend_ = new MapLegend(*document_, this);
    // The viewport and the map panel share this one legend object, so both work from the same
    // state.
    viewport_->set_legend(legend_);
    map_ = new MapPanel(*document_, *legend_, viewport_, context_, this);
    find_ = new FindBar(*document_, *selection_, viewport_, context_, this);
    // Connected down here because the grid panel is created long after the basemap command.
    connect(grid_panel_, &WorldGridPanel::fetchBasemapRequested, basemap_,
            context_.guard("fetch basemap", [this] { basemap_->_on_fetch_basemap(); }));
    // Keeps the info panel current when the display panel changes whether hidden nodes are shown.
    connect(display_, &DisplayPanel::hiddenShownChanged, info_, &SceneInfoPanel::refresh);
}

// Each unit adds its own entries, so the order of the calls is the order in the menus. Swapping
// two calls moves entries on screen.
void MainWindow::_build_menus() {
    QMenu* file = menuBar()->addMenu("&File");
    files_->build_menu(file);
    exports_->build_menu(file);
    selection_save_->build_menu_entry(file);
    file->addSeparator();
    open_menus_->build_menus(file);
    import_data_->build_menu_entry(file);
    imports_->build_file_entries(file);
    file->addSeparator();
    // Quit goes through close(), so it reaches closeEvent and the question about unsaved changes
    // like the window's own close button.
    context_.add_action(file, "&Quit", [this] { close(); });

    QMenu* edit = menuBar()->addMenu("&Edit");
    edits_->build_menu(edit);
    edit->addSeparator();
    layouts_->build_menu(edit);
    edit->addSeparator();
    selecting_->build_menu(edit);
    find_->build_menu(edit);

    media_->build_menu(menuBar()->addMenu("&Textures"));
    imports_->build_mesh_menu(menuBar()->addMenu("&Meshes"));
    QMenu* tools = menuBar()->addMenu("&Tools");
    glyph_tools_->build_menu(tools);
    video_->build_menu(tools);

    // Kept in a member because later build steps add the toggles for toolbars and docks to this
    // menu.
    QMenu* view = view_menu_ = menuBar()->addMenu("&View");
    display_->build_menu(view);
    files_->build_pause_action(view);
    map_->build_menu(view);
    view->addSeparator();
    display_->build_camera_menu(view);
    context_.add_action(view, "Reset &Camera", [this] { viewport_->reset_view(); });
    // The viewport and the toggle below are given the same starting value; change them together,
    // or the check mark may not match the view.
    viewport_->set_declutter_labels(true);  // labels that would pile up are left out
    context_.add_toggle(view, "Declutter Labels", true,
                        [this](bool on) { viewport_->set_declutter_labels(on); });
    collapsing_->build_menu(view);
}

// The link unit is made here rather than in _build_units, so the selection unit, which already
// exists, receives it through set_link_commands.
void MainWindow::_build_toolbars() {
    manipulate_ = new ManipulateToolbar(*selection_, viewport_, context_, this);
    links_ = new LinkCommands(*document_, *selection_, viewport_, *new_objects_, context_, this);
    // The toolbar's Link button arms Link mode; arming Move, Rotate or Size ends it.
    connect(manipulate_, &ManipulateToolbar::linkModeClicked, links_,
            context_.guard("link mode", [this] { links_->_on_link_mode_button_clicked(); }));
    // The check on active() keeps an arming of Move, Rotate or Size from resetting the cursor and
    // emitting linkModeChanged when Link mode was already off.
    connect(manipulate_, &ManipulateToolbar::gizmoModeArmed, links_,
            context_.guard("link mode", [this] {
                if (links_->active()) links_->_set_link_mode(false);
            }));
    // The button follows the link unit's state instead of its own click, so it is also right when
    // the mode ends by another route, such as arming Move.
    connect(links_, &LinkCommands::linkModeChanged, manipulate_,
            context_.guard("link mode", [this](bool on) { manipulate_->show_link_mode(on); }));
    selecting_->set_link_commands(links_);
    auto* camera = new CameraToolbar(viewport_, context_, this);
    // List order is the order in which the bars are added and in which their toggles appear in the
    // View menu.
    for (QToolBar* bar :
         std::initializer_list<QToolBar*>{manipulate_, camera, find_->build_toolbar(this)}) {
        addToolBar(bar);
        view_menu_->addAction(bar->toggleViewAction());
    }
}

// Stacks the panels of many units in one scrolling column. The order of the addWidget calls is the
// order from top to bottom, and adding a widget makes it a child of panel_widget.
void MainWindow::_build_properties_dock() {
    auto* dock = new QDockWidget("Properties", this);
    dock->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    dock->setMinimumWidth(200);
    auto* scroll = new QScrollArea(dock);
    // Lets the column follow the dock's width instead of keeping its own size.
    scroll->setWidgetResizable(true);
    auto* panel_widget = new QWidget(scroll);
    auto* panel = new QVBoxLayout(panel_widget);
    panel->setAlignment(Qt::AlignTop);
    panel->setSpacing(8);
    // The scene settings and media units build these rows, but they appear within the display
    // panel's groups, so they must be ready before build_groups is called.
    const DisplayRows display_rows{.grid_color = settings_->build_grid_color_row(),
                                   .tag_style = settings_->build_tag_rows(),
                                   .media = media_->build_controls()};
    for (QGroupBox* group : display_->build_groups(display_rows)) panel->addWidget(group);
    panel->addWidget(settings_->build_group());
    panel->addWidget(info_);
    panel->addWidget(create_);
    panel->addWidget(edits_->build_delete_group());
    // The display unit makes the box for the selection box toggle, and the select-by unit places
    // it in its own group.
    panel->addWidget(select_by_->build_group(
        display_->_twin_box(DisplayToggle::SelectionBox, "Show selection box", true, nullptr)));
    panel->addWidget(map_->build_group());
    panel->addWidget(visibility_->build_group());
    panel->addWidget(inspector_);
    panel->addWidget(grid_panel_);
    panel->addWidget(playback_->build_group());
    // Takes up spare height at the end of the column, so the groups keep to the top.
    panel->addStretch();
    // QScrollArea expects the layout to be set on the widget before this call; it was installed
    // when panel was constructed.
    scroll->setWidget(panel_widget);
    dock->setWidget(scroll);
    addDockWidget(Qt::LeftDockWidgetArea, dock);
    view_menu_->addSeparator();
    QAction* toggle = dock->toggleViewAction();
    toggle->setShortcut(QKeySequence("Ctrl+P"));
    view_menu_->addAction(toggle);
}

void MainWindow::_build_node_table_dock() {
    auto* dock = new QDockWidget("Node Table", this);
    dock->setAllowedAreas(Qt::BottomDockWidgetArea | Qt::TopDockWidgetArea);
    // The table was created without a parent, and from here on it belongs to the dock.
    table_->setParent(dock);
    dock->setWidget(table_);
    // An edit that the table refuses is explained to the user through context_.
    connect(table_, &NodeTableView::editRefused, this,
            [this](const QString& message) { context_.show(message); });
    addDockWidget(Qt::BottomDockWidgetArea, dock);
    QAction* toggle = dock->toggleViewAction();
    toggle->setShortcut(QKeySequence("Ctrl+N"));
    view_menu_->addAction(toggle);
}

void MainWindow::_build_status_bar() {
    auto* bar = new QStatusBar(this);
    setStatusBar(bar);
    // Needs the status bar, so it is created after it. The dock starts hidden and is opened from
    // the View menu.
    messages_ = new MessagesDock(bar, this);
    addDockWidget(Qt::BottomDockWidgetArea, messages_);
    messages_->hide();
    view_menu_->addAction(messages_->toggleViewAction());
    bar->showMessage("Ready — File > Open Node CSV, Open Example or Import Data… to begin.");
    // Says why the picture is coarser while the view moves.
    auto* fast = new QLabel("Fast Interaction: simplified while moving", bar);
    fast->setObjectName("interactiveFrameHint");
    fast->hide();
    bar->addPermanentWidget(fast);
    // The signal's flag is the label's visibility, so the hint appears and disappears without
    // further code.
    connect(viewport_, &Viewport::interactiveFrameChanged, fast, &QLabel::setVisible);
    // A large scene's full frame is drawn a slice at a time: how far it has come.
    auto* drawing = new QLabel(bar);
    drawing->setObjectName("fullFrameProgress");
    drawing->hide();
    bar->addPermanentWidget(drawing);
    // At 40 the label reads "Drawing… 40%"; at 100 it is hidden, so a finished frame leaves no
    // text behind. The label is also the connection's context, which ends the connection when the
    // label is deleted.
    connect(viewport_, &Viewport::fullFrameProgress, drawing, [drawing](int percent) {
        drawing->setText(QString("Drawing… %1%").arg(percent));
        drawing->setVisible(percent < 100);
    });
    auto* fps = new QLabel("-- fps", bar);
    fps->setMinimumWidth(70);
    fps->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    bar->addPermanentWidget(fps);
    // One decimal place: a rate of 59.94 is shown as "59.9 fps".
    connect(viewport_, &Viewport::fpsUpdated, fps,
            [fps](float rate) { fps->setText(QString::number(rate, 'f', 1) + " fps"); });
}

// The table follows the document (the view follows it by itself); the view shows the selection.
void MainWindow::_connect_document() {
    connect(document_, &SceneDocument::fileChanged, this,
            context_.guard("title", [this] { _update_title(); }));
    // The table is refilled before the selection reloads, because the selection is built on the
    // table and would otherwise read the rows of the previous scene.
    connect(document_, &SceneDocument::replaced, this, context_.guard("scene", [this] {
        _update_title();
        table_->set_nodes(document_->nodes());
        selection_->reload();
    }));
    connect(document_, &SceneDocument::changed, this,
            context_.guard("scene", [this](const DocumentChange& change) {
                if (change.structure) {
                    // Refilling the table empties its selection without a signal.
                    table_->set_nodes(document_->nodes());
                    selection_->reload();
                } else {
                    // Without a structural change the existing rows stay in place: new nodes are
                    // appended and the rows named in change.ids are refreshed, so the selection
                    // needs no reload.
                    table_->append_nodes(change.appended);
                    table_->refresh_nodes(change.ids);
                }
            }));
    // Sets the flag that makes Qt show or hide the "*" for the "[*]" in the title. It follows the
    // history, so undoing back to the saved state can clear the mark.
    connect(document_, &SceneDocument::historyChanged, this,
            context_.guard("history", [this] { setWindowModified(document_->is_modified()); }));
    connect(selection_, &Selection::changed, this, context_.guard("selection", [this] {
        // One local vector supplies both iterators below; calling ids() twice could pair iterators
        // from different vectors.
        const std::vector<std::int64_t> ids = selection_->ids();
        viewport_->set_selected_ids({ids.begin(), ids.end()});
    }));
}

// "{file name}[*] — Solvane": Qt shows the "*" while the scene has unsaved changes.
void MainWindow::_update_title() {
    // The window is titled before its document exists.
    const QString name = document_ != nullptr && document_->file().path
                             ? QString::fromStdString(document_->file().path->filename().string())
                             : QString("Untitled");
    // The "[*]" must stay in the text, since Qt needs it as the place for the mark. For a scene at
    // maps/city.csv the title starts with "city.csv".
    setWindowTitle(name + "[*] — Solvane");
}

// Accepting lets the window close, ignoring keeps it open. go_on starts as true, so the window
// also closes if the guarded call returns without having set it.
void MainWindow::closeEvent(QCloseEvent* event) {
    bool go_on = true;
    context_.guarded("close", [&] { go_on = files_->may_discard_changes(); });
    if (go_on)
        event->accept();
    else
        event->ignore();
}

// The base class handles the new size first; the selection's status message is then updated for
// it.
void MainWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    context_.guarded("resize", [this] { selecting_->_update_status_message(); });
}

// Hands out plain pointers to the units; the caller does not own them. The document, viewport,
// table and selection are not among them. Designated initializers must keep the order in which
// WindowUnits declares its fields, so a new unit goes in the same position in both places.
WindowUnits MainWindow::units() const {
    return {.files = files_,
            .exports = exports_,
            .selection_save = selection_save_,
            .imports = imports_,
            .import_data = import_data_,
            .open_menus = open_menus_,
            .recent = recent_,
            .edits = edits_,
            .selecting = selecting_,
            .layouts = layouts_,
            .find_bar = find_,
            .media = media_,
            .playback = playback_,
            .basemap = basemap_,
            .grids = grids_,
            .draw = draws_,
            .glyph_tools = glyph_tools_,
            .video = video_,
            .visibility = visibility_,
            .collapsing = collapsing_,
            .cycling = cycling_,
            .select_by = select_by_,
            .links = links_,
            .map_panel = map_,
            .legend = legend_,
            .display = display_,
            .scene_settings = settings_,
            .info = info_,
            .create = create_,
            .new_objects = new_objects_,
            .inspector = inspector_,
            .grid_panel = grid_panel_,
            .manipulate = manipulate_,
            .messages = messages_,
            .help = help_};
}

}  // namespace solvane
