#pragma once

#include <QObject>

#include "core/records/node.h"
#include "gl/document/selection.h"

class QMenu;
class QWidget;

namespace solvane {

class CommandContext;
class LinkCommands;
class NodeTableView;
class SceneDocument;
class Viewport;

// Choosing nodes: picks and rubber bands from the view, the select-all commands, focusing the
// view on a table row, and the status line that describes the selection.
class SelectionCommands : public QObject {
    Q_OBJECT

  public:
    SelectionCommands(SceneDocument& document, Selection& selection, Viewport* viewport,
                      NodeTableView* table, const CommandContext& context,
                      QWidget* shortcut_parent);

    // "Invert Selection".
    void build_menu(QMenu* edit);
    // While Link mode is armed, picks in the view choose link ends instead of the selection.
    void set_link_commands(LinkCommands* links) { links_ = links; }

    void _on_select_all();
    void _on_deselect_all();
    void _on_invert_selection();
    void _on_select_all_toggle();
    void _on_table_double_click();
    // Redraws the description of the single selected node to fit the status bar.
    void _update_status_message();

  private:
    void _on_selection_changed();
    void _on_node_clicked(qint64 id, SelectMode mode);
    void _on_nodes_selected(const QSet<qint64>& ids);
    [[nodiscard]] NodeList _selectable_nodes() const;

    SceneDocument& document_;
    Selection& selection_;
    Viewport* viewport_;
    NodeTableView* table_;
    const CommandContext& context_;
    LinkCommands* links_ = nullptr;
    NodePtr status_node_;  // the single selected node the status bar describes
};

}  // namespace solvane
