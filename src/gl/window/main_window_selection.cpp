// The selection: the node table that owns it, the fan-out after every change, the viewport's
// picks and the select-all commands.
#include <QAction>
#include <QDockWidget>
#include <QFontMetrics>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QShortcut>
#include <QStatusBar>

#include "gl/view/viewport.h"
#include "gl/window/main_window.h"
#include "gl/window/node_table.h"

namespace solvane {

namespace {

// Status messages name a node's own text on one line.
QString one_line(const std::string& text) {
    // Static, so the pattern is compiled on the first call only. Line breaks count as white space:
    // "a\n  b " comes out as "a b".
    static const QRegularExpression white_space("\\s+");
    return QString::fromStdString(text).replace(white_space, " ").trimmed();
}

}  // namespace

void MainWindow::_build_node_table_dock() {
    auto* dock = new QDockWidget("Node Table", this);
    dock->setAllowedAreas(Qt::BottomDockWidgetArea | Qt::TopDockWidgetArea);
    _table = new NodeTableView(dock);
    dock->setWidget(_table);
    addDockWidget(Qt::BottomDockWidgetArea, dock);
    QAction* toggle = dock->toggleViewAction();
    toggle->setShortcut(QKeySequence("Ctrl+N"));
    view_menu_->addAction(toggle);
    // This binds to the selection model the table has now. If the view were given another one,
    // _on_table_selection would no longer hear about changes.
    connect(_table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { _guarded("selection", [this] { _on_table_selection(); }); });
    connect(_table, &QAbstractItemView::doubleClicked, this,
            [this] { _guarded("focus", [this] { _on_table_double_click(); }); });
    _table->set_nodes(*nodes_);
}

// The four pick handlers only pass ids on to the table. _selected_nodes is written in
// _on_table_selection, which runs when the table's selection model reports a change, so picks in
// the view and clicks in the table take the same path.
void MainWindow::_build_selection_connections() {
    connect(viewport_, &Viewport::nodeClicked, this,
            _guard("pick", &MainWindow::_on_viewport_pick));
    connect(viewport_, &Viewport::nodeClickedAdditive, this,
            _guard("pick", &MainWindow::_on_viewport_pick_additive));
    connect(viewport_, &Viewport::nodesSelected, this,
            _guard("rubber band", &MainWindow::_on_viewport_nodes_selected));
    connect(viewport_, &Viewport::nodesSelectedAdditive, this,
            _guard("rubber band", &MainWindow::_on_viewport_nodes_selected_additive));
    connect(viewport_, &Viewport::nodesManipulated, this,
            _guard("manipulation", &MainWindow::_on_viewport_manipulated));
    auto* select_all = new QShortcut(QKeySequence("Ctrl+A"), this);
    connect(select_all, &QShortcut::activated, this,
            [this] { _guarded("select all", [this] { _on_select_all_toggle(); }); });
}

// Takes the new selection from the table and brings everything that depends on it into step: the
// viewport's ids, the enabled state of buttons, widgets and actions, the gizmo mode, the inspector
// and the status bar.
void MainWindow::_on_table_selection() {
    _selected_nodes = _table->selected_nodes();
    std::unordered_set<std::int64_t> selected_ids;
    for (const NodePtr& node : _selected_nodes) selected_ids.insert(node->id);
    viewport_->set_selected_ids(std::move(selected_ids));
    const bool any = !_selected_nodes.empty();
    for (auto& [mode, button] : _mode_buttons) button->setEnabled(any);
    for (QWidget* widget : _selection_widgets) widget->setEnabled(any);
    for (QAction* action : _selection_actions) action->setEnabled(any);
    // The mode buttons have just been disabled, so a mode left armed here could not be clicked
    // off.
    if (!any && _gizmo_mode) _set_gizmo_mode(std::nullopt);

    if (_selected_nodes.empty()) {
        _refresh_inspector(nullptr);
        // _status_current_node is set for exactly one selected node. With none or several it is
        // empty, which makes _update_status_message return at once, so a resize does not replace
        // the message shown below.
        _status_current_node.reset();
        statusBar()->showMessage("No selection.");
    } else if (_selected_nodes.size() == 1) {
        _refresh_inspector(_selected_nodes.front());
        _status_current_node = _selected_nodes.front();
        _update_status_message();
    } else {
        _refresh_inspector_multi(_selected_nodes);
        _status_current_node.reset();
        statusBar()->showMessage(QString("%1 nodes selected.").arg(_selected_nodes.size()));
    }
}

// Builds the line anew from the node's present values and cuts it to the room available. Does
// nothing unless exactly one node is selected.
void MainWindow::_update_status_message() {
    if (!_status_current_node) return;
    const Node& n = *_status_current_node;
    QString text = QString("Node %1  type=%2  pos=(%3, %4, %5)  geo=%6  topo=%7")
                       .arg(n.id)
                       .arg(n.type)
                       .arg(n.translate_x, 0, 'f', 2)
                       .arg(n.translate_y, 0, 'f', 2)
                       .arg(n.translate_z, 0, 'f', 2)
                       .arg(n.geometry)
                       .arg(n.topo);
    const QString tag = one_line(n.text);
    // The tag is appended rather than passed through arg(), so a "%1" in a node's text stays as
    // typed.
    if (!tag.isEmpty()) text += "   Tag: \"" + tag + "\"";
    // Leaves room for the frame rate label and a margin. A bar 800 wide with a label of 100 gives
    // 676; a bar of 120 would give -4, so the minimum of 50 applies.
    const int available = std::max(50, statusBar()->width() - fps_label_->width() - 24);
    statusBar()->showMessage(
        statusBar()->fontMetrics().elidedText(text, Qt::ElideRight, available));
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    // The base class handles the event first; the message is then cut again, because its length
    // depends on the bar's width.
    QMainWindow::resizeEvent(event);
    _guarded("resize", [this] { _update_status_message(); });
}

void MainWindow::_on_table_double_click() {
    if (const NodePtr node = _table->selected_node()) viewport_->focus_on_node(*node);
}

// A drag changes node values but not which nodes are selected, so _on_table_selection is not
// triggered by it. The table rows and the inspector are therefore refreshed here.
void MainWindow::_on_viewport_manipulated(const QSet<qint64>& ids) {
    _table->refresh_nodes(ids);
    if (_selected_nodes.size() == 1)
        _refresh_inspector(_selected_nodes.front());
    else if (_selected_nodes.size() > 1)
        _refresh_inspector_multi(_selected_nodes);
}

// ---------------------------------------------------------------------------------------------
// Picks and select commands
// ---------------------------------------------------------------------------------------------

void MainWindow::_on_viewport_pick(qint64 id) {
    _table->select_by_id(id);
}

void MainWindow::_on_viewport_pick_additive(qint64 id) {
    _table->select_toggle_id(id);
}

void MainWindow::_on_viewport_nodes_selected(const QSet<qint64>& ids) {
    _table->select_by_ids(ids);
}

void MainWindow::_on_viewport_nodes_selected_additive(const QSet<qint64>& ids) {
    _table->select_add_ids(ids);
}

// World and Camera rows stay out of bulk selections (the World row's colour is the
// background), and so do grids (moving them with their children would move the children twice).
NodeList MainWindow::_selectable_nodes() const {
    NodeList selectable;
    for (const NodePtr& node : *nodes_)
        if (!is_non_visual_type(node->type) && node->type != NODE_TYPE_GRID)
            selectable.push_back(node);
    return selectable;
}

void MainWindow::_on_select_all() {
    QSet<qint64> ids;
    for (const NodePtr& node : _selectable_nodes()) ids.insert(node->id);
    _table->select_by_ids(ids);
}

void MainWindow::_on_deselect_all() {
    // An empty set of ids is how the selection is cleared.
    _table->select_by_ids({});
}

// Collects the selectable nodes that are not selected now: with 1, 2 and 3 selectable and 2
// selected, the new set is 1 and 3. World, Camera and grid rows never enter it, even when they
// were unselected.
void MainWindow::_on_invert_selection() {
    QSet<qint64> ids;
    for (const NodePtr& node : _selectable_nodes())
        if (!viewport_->settings().selected_node_ids.contains(node->id)) ids.insert(node->id);
    _table->select_by_ids(ids);
}

void MainWindow::_on_select_all_toggle() {
    // With 5 selectable nodes and 3 selected, this selects all; with 5 selected, it clears. When
    // nothing is selectable the test is false and the selection is cleared.
    if (_selected_nodes.size() < _selectable_nodes().size())
        _on_select_all();
    else
        _on_deselect_all();
}

}  // namespace solvane
