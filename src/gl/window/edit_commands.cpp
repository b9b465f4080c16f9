/*
 * Turns menu entries, shortcuts and viewport signals into edits of the document's node list. An
 * edit reads the selection, takes fresh ids from the document and a position from the new-object
 * choices, hands finished nodes to the document with an undo label, then moves the selection and
 * shows a status message. The copied subtree is held here as clones, together with its root id and
 * the document's serial, which paste needs later. Undo history itself lives in the document; its
 * change signal keeps the two menu entries current. Navigation changes the selection alone, never
 * the nodes.
 */
#include "gl/window/edit_commands.h"

#include <QAction>
#include <QGroupBox>
#include <QKeySequence>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>
#include <algorithm>

#include "core/editing/node_editing.h"
#include "gl/common/command_context.h"
#include "gl/common/text_lines.h"
#include "gl/document/scene_document.h"
#include "gl/document/selection.h"
#include "gl/view/viewport.h"
#include "gl/window/new_object_choices.h"

namespace solvane {

namespace {

// Forms the undo label of a deletion, such as "Delete 3 Nodes"; the singular is used for exactly
// 1.
QString nodes_label(std::size_t count) {
    return count == 1 ? QString("1 Node") : QString("%1 Nodes").arg(count);
}

}  // namespace

EditCommands::EditCommands(SceneDocument& document, Selection& selection, Viewport* viewport,
                           const NewObjectChoices& new_objects, const CommandContext& context,
                           QWidget* shortcut_parent)
    : QObject(shortcut_parent),
      document_(document),
      selection_(selection),
      viewport_(viewport),
      new_objects_(new_objects),
      context_(context) {
    // The viewport only signals what was asked for; which node is meant is worked out from the
    // selection when the signal arrives.
    connect(viewport_, &Viewport::navParent, this,
            context_.guard("navigation", [this] { _nav_parent(); }));
    connect(viewport_, &Viewport::navChild, this,
            context_.guard("navigation", [this] { _nav_child(); }));
    connect(viewport_, &Viewport::navNextSibling, this,
            context_.guard("navigation", [this] { _nav_next_sibling(); }));
    connect(viewport_, &Viewport::navPrevSibling, this,
            context_.guard("navigation", [this] { _nav_prev_sibling(); }));
    connect(viewport_, &Viewport::createNode, this,
            context_.guard("create", [this] { _on_create_node(); }));
    connect(viewport_, &Viewport::createChildNode, this,
            context_.guard("create", [this] { _create_child_node(); }));
    // The shortcuts belong to shortcut_parent, as this object does, so they last as long as that
    // widget and need no separate cleanup.
    for (const char* keys : {"Delete", "Backspace"}) {
        auto* shortcut = new QShortcut(QKeySequence(keys), shortcut_parent);
        shortcut->setWhatsThis("Delete the selected nodes and everything below them");
        connect(shortcut, &QShortcut::activated, this,
                context_.guard("delete", [this] { _delete_selected(); }));
    }
    connect(&document_, &SceneDocument::historyChanged, this,
            context_.guard("undo", [this] { _update_undo_actions(); }));
}

void EditCommands::build_menu(QMenu* edit) {
    undo_action_ = context_.add_action(edit, "&Undo", [this] { _undo(); });
    undo_action_->setShortcut(QKeySequence::Undo);
    redo_action_ = context_.add_action(edit, "&Redo", [this] { _redo(); });
    redo_action_->setShortcuts({QKeySequence("Ctrl+Shift+Z"), QKeySequence("Ctrl+Y")});
    // historyChanged tells only of later changes, so the texts and enabled states are set once
    // here. Both actions must exist by now, because the update checks only the undo one for null.
    _update_undo_actions();
    edit->addSeparator();
    context_.add_action(
        edit, "&Copy", [this] { _copy_selected(); }, "Ctrl+C",
        "Copy the selected node and its full descendant subtree.");
    context_.add_action(
        edit, "&Paste", [this] { _paste_clipboard(); }, "Ctrl+V",
        "Paste the copied subtree as a new sibling, with fresh ids.");
}

QGroupBox* EditCommands::build_delete_group() {
    auto* group = new QGroupBox("Delete");
    auto* layout = new QVBoxLayout(group);
    auto* button = new QPushButton("Delete Selected Objects", group);
    button->setToolTip(
        lines({"Delete the selected node(s)  [Delete/Backspace]",
               "Any children of a deleted node are deleted too — children are",
               "never reparented, since there's no well-defined place to put them."}));
    // Starts disabled and changes only when the selection does, so the group expects to be built
    // while nothing is selected.
    button->setEnabled(false);
    connect(button, &QPushButton::clicked, this,
            context_.guard("delete", [this] { _delete_selected(); }));
    // The button is the context object of this connection: when it is destroyed the connection
    // goes too, and the captured pointer is not used again.
    connect(&selection_, &Selection::changed, button,
            [this, button] { button->setEnabled(!selection_.empty()); });
    layout->addWidget(button);
    return group;
}

// ---------------------------------------------------------------------------------------------
// Undo and redo
// ---------------------------------------------------------------------------------------------

void EditCommands::_update_undo_actions() {
    // History can change before build_menu has made the actions; build_menu catches up by calling
    // this itself.
    if (undo_action_ == nullptr) return;
    // The leading "&" makes the first letter of the document's text the menu mnemonic.
    undo_action_->setText("&" + document_.undo_text());
    undo_action_->setEnabled(document_.can_undo());
    redo_action_->setText("&" + document_.redo_text());
    redo_action_->setEnabled(document_.can_redo());
}

void EditCommands::_undo() {
    // Read before the step is taken: afterwards the document's text describes the next step in the
    // history, not the one just undone.
    const QString what = document_.undo_text();
    // When the document reports that nothing was undone, the last status message stays.
    if (document_.undo()) context_.show(what + ".");
}

void EditCommands::_redo() {
    const QString what = document_.redo_text();
    if (document_.redo()) context_.show(what + ".");
}

// ---------------------------------------------------------------------------------------------
// Creation
// ---------------------------------------------------------------------------------------------

void EditCommands::_add_node_to_scene(const NodePtr& node, bool select) {
    // The node is appended before it is selected, so that whatever reacts to the selection change
    // finds it in the document.
    document_.append({node}, "Create Node");
    if (select) selection_.select_one(node->id);
    context_.show(QString("Created node %1  parent=%2  level=%3  geo=%4  topo=%5")
                      .arg(node->id)
                      .arg(node->parent_id)
                      .arg(node->branch_level)
                      .arg(node->geometry)
                      .arg(node->topo));
}

NodePtr EditCommands::add_root_node(const std::function<void(Node&)>& shape) {
    const PlacementXY xy = new_objects_.next_root_position(document_.nodes());
    auto node = std::make_shared<Node>();
    node->id = document_.issue_ids();
    node->translate_x = xy.x;
    node->translate_y = xy.y;
    node->translate_z = new_objects_.placement_z(false);
    // Runs after the id and position are set and before the node is added, so `shape` can read or
    // override them and the undo step holds the finished node.
    shape(*node);
    _add_node_to_scene(node, true);
    return node;
}

void EditCommands::_on_create_node() {
    const NodePtr single = selection_.single();
    // One selected node at level 1 or deeper gets a child. A selected level 0 node, an empty
    // selection or several nodes lead to a new root node instead.
    if (single && single->branch_level >= 1)
        _create_child_node();
    else
        _create_root_node();
}

void EditCommands::_create_root_node() {
    const PlacementXY xy = new_objects_.next_root_position(document_.nodes());
    _add_node_to_scene(make_root_node(new_objects_.defaults(), document_.issue_ids(), xy,
                                      new_objects_.placement_z(false)),
                       true);
}

// The parent stays selected, so that repeated presses keep adding siblings along the lattice.
void EditCommands::_create_child_node() {
    // single() gives null for an empty selection as well as for several nodes, so one message
    // covers both.
    const NodePtr parent = selection_.single();
    if (!parent) {
        context_.show("Select exactly one node to add a child.");
        return;
    }
    const PlacementXY xy = new_objects_.next_child_position(document_.nodes(), *parent);
    _add_node_to_scene(make_child_node(new_objects_.defaults(), document_.issue_ids(), *parent, xy,
                                       new_objects_.placement_z(true)),
                       false);
}

// ---------------------------------------------------------------------------------------------
// Deletion and the clipboard
// ---------------------------------------------------------------------------------------------

// Children go with their parents: there is no well-defined place to re-parent them to.
void EditCommands::_delete_selected() {
    if (selection_.empty()) return;
    const std::vector<std::int64_t> ids = selection_.ids();
    const std::unordered_set<std::int64_t> selected(ids.begin(), ids.end());
    // The label is passed as a function because the total is known only once the subtrees are
    // walked. That total includes descendants: deleting one selected parent with 3 children
    // reports 4 nodes.
    const std::unordered_set<std::int64_t> doomed = document_.remove_subtrees(
        selected, [](std::size_t count) { return "Delete " + nodes_label(count); });
    context_.show(QString("Deleted %1 node(s).").arg(doomed.size()));
}

void EditCommands::_copy_selected() {
    const NodePtr single = selection_.single();
    if (!single) {
        context_.show("Select exactly one node to copy.");
        return;
    }
    const std::int64_t root_id = single->id;
    const std::unordered_set<std::int64_t> subtree = descendants_of(document_.nodes(), {root_id});
    NodeList copied;
    // Walks the document's list rather than the id set, because the unordered set would lose the
    // order of the nodes.
    for (const NodePtr& node : document_.nodes())
        if (subtree.contains(node->id)) copied.push_back(node);
    // Clones keep the clipboard independent of the scene: later edits or a deletion of the
    // originals do not change what is pasted.
    clipboard_nodes_ = clone_nodes(copied);
    clipboard_root_id_ = root_id;
    // Remembered so that paste can tell whether the document still shows the scene the copy was
    // taken from.
    clipboard_scene_ = document_.serial();
    // The copied root is among the clones, hence the - 1: a subtree of 5 nodes is reported as 4
    // descendants.
    context_.show(QString("Copied node %1 and %2 descendant(s).")
                      .arg(root_id)
                      .arg(clipboard_nodes_.size() - 1));
}

void EditCommands::_paste_clipboard() {
    if (clipboard_nodes_.empty()) {
        context_.show("Nothing to paste — copy a node first.");
        return;
    }
    // Past this check a null single() can only mean an empty selection, which the branch below
    // relies on to paste at the top level.
    if (selection_.size() > 1) {
        context_.show("Select exactly one node (or none) as the paste target.");
        return;
    }
    // Reserves one id for each clipboard node in a single call; plan_paste gets only the first and
    // numbers the pasted nodes from there.
    const std::int64_t first_id =
        document_.issue_ids(static_cast<std::int64_t>(clipboard_nodes_.size()));
    PasteTarget target;
    // With a selected node the copy becomes its child, one level deeper: under a level 2 parent
    // the target level is 3. Without one the target is parent 0 at level 0.
    if (const NodePtr parent = selection_.single()) {
        const PlacementXY xy = new_objects_.next_child_position(document_.nodes(), *parent);
        target = {parent->id, parent->branch_level + 1, xy.x, xy.y, new_objects_.placement_z(true)};
    } else {
        const PlacementXY xy = new_objects_.next_root_position(document_.nodes());
        target = {0, 0, xy.x, xy.y, new_objects_.placement_z(false)};
    }
    // The last argument is true when the document's serial has changed since the copy was taken.
    const NodeList pasted = plan_paste(clipboard_nodes_, clipboard_root_id_, first_id, target,
                                       clipboard_scene_ != document_.serial());
    document_.append(pasted, "Paste");
    QSet<qint64> ids;
    for (const NodePtr& node : pasted) ids.insert(node->id);
    // All pasted nodes end up selected. After a paste of several nodes the next paste is therefore
    // refused until the selection is narrowed, while a pasted single node becomes the next parent.
    selection_.select(ids);
    context_.show(QString("Pasted %1 node(s).").arg(pasted.size()));
}

// ---------------------------------------------------------------------------------------------
// Navigation and camera
// ---------------------------------------------------------------------------------------------

void EditCommands::_nav_to(const NodePtr& target) {
    // A null target means there is no such relative; the selection and the status message stay as
    // they are.
    if (!target) return;
    selection_.select_one(target->id);
    context_.show(QString("Nav → Node %1  level=%2  parent=%3  geo=%4  topo=%5")
                      .arg(target->id)
                      .arg(target->branch_level)
                      .arg(target->parent_id)
                      .arg(target->geometry)
                      .arg(target->topo));
}

void EditCommands::_nav_parent() {
    if (const NodePtr single = selection_.single())
        _nav_to(parent_target(document_.nodes(), *single));
}

void EditCommands::_nav_child() {
    if (const NodePtr single = selection_.single())
        _nav_to(first_child_target(document_.nodes(), *single));
}

void EditCommands::_nav_next_sibling() {
    const NodeList& nodes = document_.nodes();
    // With nothing selected this key is the way in: it picks the first node in list order whose
    // type is visual. With several selected neither branch applies and nothing happens.
    if (selection_.empty()) {
        const auto first = std::find_if(nodes.begin(), nodes.end(), [](const NodePtr& node) {
            return !is_non_visual_type(node->type);
        });
        if (first != nodes.end()) _nav_to(*first);
    } else if (const NodePtr single = selection_.single()) {
        _nav_to(sibling_target(nodes, single, +1));
    }
}

void EditCommands::_nav_prev_sibling() {
    // Unlike the step forward, the step back has no starting node of its own, so an empty
    // selection stays empty.
    if (const NodePtr single = selection_.single())
        _nav_to(sibling_target(document_.nodes(), single, -1));
}

}  // namespace solvane
