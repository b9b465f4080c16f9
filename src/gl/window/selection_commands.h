#pragma once

#include <QObject>

#include "core/records/node.h"

class QMenu;
class QWidget;

namespace solvane {

class CommandContext;
class NodeTableView;
class SceneDocument;
class Selection;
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

    void _on_select_all();
    void _on_deselect_all();
    void _on_invert_selection();
    void _on_select_all_toggle();
    void _on_table_double_click();
    // Redraws the description of the single selected node to fit the status bar.
    void _update_status_message();

  private:
    void _on_selection_changed();
    // World and Camera rows and grids stay out of bulk selections.
    [[nodiscard]] NodeList _selectable_nodes() const;

    SceneDocument& document_;
    Selection& selection_;
    Viewport* viewport_;
    NodeTableView* table_;
    const CommandContext& context_;
    NodePtr status_node_;  // the single selected node the status bar describes
};

}  // namespace solvane
