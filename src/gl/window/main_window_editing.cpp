// Nodes entering and leaving the scene: creation, deletion, the in-memory clipboard, keyboard
// navigation through the hierarchy and the camera reset.
#include <QMenuBar>
#include <QShortcut>
#include <QStatusBar>
#include <algorithm>
#include <unordered_set>

#include "core/files/media_folder.h"
#include "gl/view/viewport.h"
#include "gl/window/main_window.h"
#include "gl/window/node_table.h"

namespace solvane {

// Adds, copies, pastes, deletes and steps between nodes of the open scene. Menu entries, viewport
// signals and the delete keys lead to handlers that start from _selected_nodes and work on nodes_,
// the list shared with the viewport. New records take ids from _next_id and enter through
// _add_nodes_to_scene, which updates list, viewport and table in step. Navigation selects its
// target through the table. The clipboard keeps copies together with the serial of the scene they
// came from.
void MainWindow::_build_edit_menu() {
    QMenu* edit = menuBar()->addMenu("&Edit");
    _add_action(
        edit, "&Copy", [this] { _copy_selected(); }, "Ctrl+C",
        "Copy the selected node and its full descendant subtree.");
    _add_action(
        edit, "&Paste", [this] { _paste_clipboard(); }, "Ctrl+V",
        "Paste the copied subtree as a new sibling, with fresh ids.");
    edit->addSeparator();
    _add_action(
        edit, "&Invert Selection", [this] { _on_invert_selection(); }, "Ctrl+I",
        "Select every node that is not currently selected.");
}

void MainWindow::_build_editing_connections() {
    connect(viewport_, &Viewport::navParent, this, _guard("navigation", &MainWindow::_nav_parent));
    connect(viewport_, &Viewport::navChild, this, _guard("navigation", &MainWindow::_nav_child));
    connect(viewport_, &Viewport::navNextSibling, this,
            _guard("navigation", &MainWindow::_nav_next_sibling));
    connect(viewport_, &Viewport::navPrevSibling, this,
            _guard("navigation", &MainWindow::_nav_prev_sibling));
    connect(viewport_, &Viewport::createNode, this, _guard("create", &MainWindow::_on_create_node));
    connect(viewport_, &Viewport::createChildNode, this,
            _guard("create", &MainWindow::_create_child_node));
    for (const char* keys : {"Delete", "Backspace"}) {
        auto* shortcut = new QShortcut(QKeySequence(keys), this);
        connect(shortcut, &QShortcut::activated, this,
                [this] { _guarded("delete", [this] { _delete_selected(); }); });
    }
}

// Reserves count consecutive ids and returns the first. If next_node_id gives 41 for a count of 3,
// the mark moves to 43 and the ids 41, 42 and 43 belong to the caller. The mark stays up when
// nodes are deleted; _replace_scene sets it back to 0.
std::int64_t MainWindow::_next_id(std::int64_t count) {
    const std::int64_t first = next_node_id(*nodes_, _issued_id_high, count);
    _issued_id_high = first + (count - 1);
    return first;
}

// ---------------------------------------------------------------------------------------------
// Creation
// ---------------------------------------------------------------------------------------------

void MainWindow::_add_nodes_to_scene(const NodeList& added) {
    // Appending copies pointers only: records already held elsewhere do not move.
    nodes_->insert(nodes_->end(), added.begin(), added.end());
    // The list is extended before the viewport and the table hear of the nodes, and the statistics
    // come last, when the three agree.
    viewport_->register_nodes(added);
    for (const NodePtr& node : added) _table->append_node(node);
    _update_stats();
}

void MainWindow::_add_node_to_scene(const NodePtr& node, bool select) {
    _add_nodes_to_scene({node});
    if (select) _table->select_by_id(node->id);
    statusBar()->showMessage(QString("Created node %1  parent=%2  level=%3  geo=%4  topo=%5")
                                 .arg(node->id)
                                 .arg(node->parent_id)
                                 .arg(node->branch_level)
                                 .arg(node->geometry)
                                 .arg(node->topo));
}

void MainWindow::_on_create_node() {
    // A single selected node at level 1 or deeper gets a child. With a level 0 node, several nodes
    // or none selected, the result is a new root; the createChildNode signal is the way to give a
    // root its child.
    if (_selected_nodes.size() == 1 && _selected_nodes.front()->branch_level >= 1)
        _create_child_node();
    else
        _create_root_node();
}

void MainWindow::_create_root_node() {
    const PlacementXY xy = _next_root_pos();
    _add_node_to_scene(make_root_node(_new_object_defaults(), _next_id(), xy, _placement_z(false)));
}

// The parent stays selected, so that repeated presses keep adding siblings along the lattice.
void MainWindow::_create_child_node() {
    if (_selected_nodes.size() != 1) {
        statusBar()->showMessage("Select exactly one node to add a child.");
        return;
    }
    const NodePtr parent = _selected_nodes.front();
    const PlacementXY xy = _next_child_pos(*parent);
    _add_node_to_scene(
        make_child_node(_new_object_defaults(), _next_id(), *parent, xy, _placement_z(true)),
        false);
}

// ---------------------------------------------------------------------------------------------
// Deletion and the clipboard
// ---------------------------------------------------------------------------------------------

std::unordered_set<std::int64_t> MainWindow::_descendants_of(
    const std::unordered_set<std::int64_t>& ids) const {
    return descendants_of(*nodes_, ids);
}

// Children go with their parents: there is no well-defined place to re-parent them to.
void MainWindow::_delete_selected() {
    if (_selected_nodes.empty()) return;
    std::unordered_set<std::int64_t> selected;
    for (const NodePtr& node : _selected_nodes) selected.insert(node->id);
    // The result includes the starting ids, so this set covers the selected nodes and their
    // descendants. A child selected along with its parent still counts once.
    const std::unordered_set<std::int64_t> doomed = _descendants_of(selected);
    // nodes_ is not edited here: the removal reaches it through the viewport, which shares the
    // list, and must be done before the table is refilled from it.
    viewport_->remove_nodes(doomed);
    // Refilling the table empties its selection without a signal worth trusting: fan out here.
    _table->set_nodes(*nodes_);
    _on_table_selection();
    _update_stats();
    statusBar()->showMessage(QString("Deleted %1 node(s).").arg(doomed.size()));
}

void MainWindow::_copy_selected() {
    if (_selected_nodes.size() != 1) {
        statusBar()->showMessage("Select exactly one node to copy.");
        return;
    }
    const std::int64_t root_id = _selected_nodes.front()->id;
    const std::unordered_set<std::int64_t> subtree = _descendants_of({root_id});
    NodeList copied;
    // Walking nodes_ rather than the set keeps the copies in scene order.
    for (const NodePtr& node : *nodes_)
        if (subtree.contains(node->id)) copied.push_back(node);
    // Clones, so later edits or a deletion of the originals leave the clipboard as it was.
    _clipboard_nodes = clone_nodes(copied);
    _clipboard_root_id = root_id;
    // Lets _paste_clipboard tell whether the scene was replaced since; a watch reload counts as a
    // replacement as well.
    _clipboard_scene = _scene_serial;
    // The message leaves out the root: one node with three below it puts 4 records on the
    // clipboard and reports 3 descendants.
    statusBar()->showMessage(QString("Copied node %1 and %2 descendant(s).")
                                 .arg(root_id)
                                 .arg(_clipboard_nodes.size() - 1));
}

void MainWindow::_paste_clipboard() {
    if (_clipboard_nodes.empty()) {
        statusBar()->showMessage("Nothing to paste — copy a node first.");
        return;
    }
    if (_selected_nodes.size() > 1) {
        statusBar()->showMessage("Select exactly one node (or none) as the paste target.");
        return;
    }
    // Ids are taken after the checks above, so a refused paste uses none. Each clipboard record
    // needs one: five records starting at 41 take 41 to 45.
    const std::int64_t first_id = _next_id(static_cast<std::int64_t>(_clipboard_nodes.size()));
    PasteTarget target;
    if (_selected_nodes.size() == 1) {
        const Node& parent = *_selected_nodes.front();
        const PlacementXY xy = _next_child_pos(parent);
        // The pasted root becomes a child of the selected node: below a parent at level 2 it lands
        // on level 3.
        target = {parent.id, parent.branch_level + 1, xy.x, xy.y, _placement_z(true)};
    } else {
        const PlacementXY xy = _next_root_pos();
        target = {0, 0, xy.x, xy.y, _placement_z(false)};
    }
    // The last argument is true when the copies come from a scene that has since been replaced.
    // The clipboard itself stays filled, so the same copy can be pasted again under new ids.
    const NodeList pasted = plan_paste(_clipboard_nodes, _clipboard_root_id, first_id, target,
                                       _clipboard_scene != _scene_serial);
    _add_nodes_to_scene(pasted);
    QSet<qint64> ids;
    for (const NodePtr& node : pasted) ids.insert(node->id);
    _table->select_by_ids(ids);
    statusBar()->showMessage(QString("Pasted %1 node(s).").arg(pasted.size()));
}

// ---------------------------------------------------------------------------------------------
// Navigation and camera
// ---------------------------------------------------------------------------------------------

NodePtr MainWindow::_node_by_id(std::int64_t id) const {
    return find_node(*nodes_, id);
}

NodeList MainWindow::_get_siblings(const Node& node) const {
    return siblings_of(*nodes_, node);
}

void MainWindow::_nav_to(const NodePtr& target) {
    // A null target leaves selection and status bar as they are, so the callers can pass on a
    // lookup's result unchecked.
    if (!target) return;
    _table->select_by_id(target->id);
    statusBar()->showMessage(QString("Nav → Node %1  level=%2  parent=%3  geo=%4  topo=%5")
                                 .arg(target->id)
                                 .arg(target->branch_level)
                                 .arg(target->parent_id)
                                 .arg(target->geometry)
                                 .arg(target->topo));
}

void MainWindow::_nav_parent() {
    if (_selected_nodes.size() == 1) _nav_to(parent_target(*nodes_, *_selected_nodes.front()));
}

void MainWindow::_nav_child() {
    if (_selected_nodes.size() == 1) _nav_to(first_child_target(*nodes_, *_selected_nodes.front()));
}

void MainWindow::_nav_next_sibling() {
    if (_selected_nodes.empty()) {
        // With nothing selected, stepping forward enters the scene at the first node of a visual
        // type. Stepping back has no such start and does nothing.
        const auto first = std::find_if(nodes_->begin(), nodes_->end(), [](const NodePtr& node) {
            return !is_non_visual_type(node->type);
        });
        if (first != nodes_->end()) _nav_to(*first);
    } else if (_selected_nodes.size() == 1) {
        _nav_to(sibling_target(*nodes_, _selected_nodes.front(), +1));
    }
}

void MainWindow::_nav_prev_sibling() {
    if (_selected_nodes.size() == 1) _nav_to(sibling_target(*nodes_, _selected_nodes.front(), -1));
}

// The viewport rebuilds its scene over the same list: framing, default cameras with "Main"
// active, no draw limit.
void MainWindow::_reset_camera() {
    // _scene_serial and the issued-id mark stay as they are, so the clipboard still counts as
    // coming from this scene.
    viewport_->set_nodes(nodes_);
}

int MainWindow::_media_image_index(const QString& folder, const QString& name) {
    return media_image_index(std::filesystem::path(folder.toStdString()),
                             std::filesystem::path(name.toStdString()));
}

}  // namespace solvane
