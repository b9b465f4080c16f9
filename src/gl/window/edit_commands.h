#pragma once

#include <QObject>
#include <cstdint>
#include <functional>
#include <unordered_set>

#include "core/records/node.h"

class QAction;
class QGroupBox;
class QMenu;
class QWidget;

namespace solvane {

class CommandContext;
class NewObjectChoices;
class SceneDocument;
class Selection;
class Viewport;

// Nodes entering and leaving the scene: undo and redo, creation, deletion with subtrees, the
// in-memory clipboard, keyboard navigation through the hierarchy and the camera reset.
class EditCommands : public QObject {
    Q_OBJECT

  public:
    EditCommands(SceneDocument& document, Selection& selection, Viewport* viewport,
                 const NewObjectChoices& new_objects, const CommandContext& context,
                 QWidget* shortcut_parent);

    // Undo, Redo, Copy and Paste.
    void build_menu(QMenu* edit);
    // The "Delete" group of the Properties panel.
    [[nodiscard]] QGroupBox* build_delete_group();

    void _undo();
    void _redo();
    void _on_create_node();
    void _create_root_node();
    void _create_child_node();
    void _delete_selected();
    void _copy_selected();
    void _paste_clipboard();
    [[nodiscard]] const NodeList& clipboard_nodes() const { return clipboard_nodes_; }
    void _nav_parent();
    void _nav_child();
    void _nav_next_sibling();
    void _nav_prev_sibling();
    // The single way a new node enters the scene; shows what was created.
    void _add_node_to_scene(const NodePtr& node, bool select);
    // A top-level node at the next free place of the Create group's placement, given its look
    // by `shape`, added and selected.
    NodePtr add_root_node(const std::function<void(Node&)>& shape);

  private:
    void _nav_to(const NodePtr& target);
    void _update_undo_actions();

    SceneDocument& document_;
    Selection& selection_;
    Viewport* viewport_;
    const NewObjectChoices& new_objects_;
    const CommandContext& context_;
    QAction* undo_action_ = nullptr;
    QAction* redo_action_ = nullptr;
    NodeList clipboard_nodes_;  // deep copies, in node-list order
    std::int64_t clipboard_root_id_ = 0;
    std::uint64_t clipboard_scene_ = 0;
};

}  // namespace solvane
