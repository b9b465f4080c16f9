/*
 * Turns clicks and rubber bands in the view, table double-clicks, Ctrl+A and a menu entry into
 * calls on one shared Selection. Picks first pass a check for active link commands, which take
 * node clicks in place of the selection. The Selection's changed signal then comes back here and
 * rewrites the status line, so the handlers that select need not report anything themselves. The
 * bulk commands share one type test, which keeps select all, invert and the toggle in agreement
 * about which nodes count.
 */
#include "gl/window/selection_commands.h"

#include <QFontMetrics>
#include <QMenu>
#include <QRegularExpression>
#include <QShortcut>
#include <QStatusBar>
#include <algorithm>

#include "core/editing/select_by.h"
#include "gl/common/command_context.h"
#include "gl/document/scene_document.h"
#include "gl/document/selection.h"
#include "gl/view/viewport.h"
#include "gl/window/link_commands.h"
#include "gl/window/node_table.h"

namespace solvane {

namespace {

// Status messages name a node's own text on one line.
QString one_line(const std::string& text) {
    // Static, so the pattern is built once and reused. Each run of white space becomes one space:
    // "a\n\n b" gives "a b", and text of white space alone comes out empty, which the status line
    // takes as no tag.
    static const QRegularExpression white_space("\\s+");
    return QString::fromStdString(text).replace(white_space, " ").trimmed();
}

// Room kept for the frame-rate readout at the right of the status bar.
constexpr int STATUS_RESERVE_PX = 94;

}  // namespace

// The shortcut parent also becomes the QObject parent. Link commands are attached later through
// set_link_commands, and until then a null links_ counts as Link mode off.
SelectionCommands::SelectionCommands(SceneDocument& document, Selection& selection,
                                     Viewport* viewport, NodeTableView* table,
                                     const CommandContext& context, QWidget* shortcut_parent)
    : QObject(shortcut_parent),
      document_(document),
      selection_(selection),
      viewport_(viewport),
      table_(table),
      context_(context) {
    connect(viewport_, &Viewport::nodeClicked, this, context_.guard("pick", [this](qint64 id) {
        _on_node_clicked(id, SelectMode::Replace);
    }));
    connect(
        viewport_, &Viewport::nodeClickedAdditive, this,
        context_.guard("pick", [this](qint64 id) { _on_node_clicked(id, SelectMode::Toggle); }));
    connect(viewport_, &Viewport::nodesSelected, this,
            context_.guard("rubber band",
                           [this](const QSet<qint64>& ids) { _on_nodes_selected(ids); }));
    connect(viewport_, &Viewport::nodesSelectedAdditive, this,
            context_.guard("rubber band", [this](const QSet<qint64>& ids) {
                selection_.select(ids, SelectMode::Add);
            }));
    connect(table_, &QAbstractItemView::doubleClicked, this,
            context_.guard("focus", [this] { _on_table_double_click(); }));
    connect(&selection_, &Selection::changed, this,
            context_.guard("selection", [this] { _on_selection_changed(); }));
    auto* select_all = new QShortcut(QKeySequence("Ctrl+A"), shortcut_parent);
    select_all->setWhatsThis("Select every node; again: select none");
    connect(select_all, &QShortcut::activated, this,
            context_.guard("select all", [this] { _on_select_all_toggle(); }));
}

void SelectionCommands::build_menu(QMenu* edit) {
    context_.add_action(
        edit, "&Invert Selection", [this] { _on_invert_selection(); }, "Ctrl+I",
        "Select every node that is not currently selected.");
}

// In Link mode the select mode is ignored, so a plain and an additive click both pick a link end.
void SelectionCommands::_on_node_clicked(qint64 id, SelectMode mode) {
    if (links_ != nullptr && links_->active())
        links_->_handle_link_pick(id);
    else
        selection_.select_one(id, mode);
}

// In Link mode a band selects nothing, and a click on empty space drops a pending A-end.
void SelectionCommands::_on_nodes_selected(const QSet<qint64>& ids) {
    if (links_ == nullptr || !links_->active())
        selection_.select(ids);
    else if (ids.isEmpty())
        links_->_on_empty_pick();
}

void SelectionCommands::_on_selection_changed() {
    // Stored before the branches because _update_status_message reads it. It also replaces the
    // node of the previous selection, so a later redraw cannot describe a node that is no longer
    // the single one selected.
    status_node_ = selection_.single();
    if (selection_.empty())
        context_.show("No selection.");
    else if (status_node_)
        _update_status_message();
    else
        context_.show(QString("%1 nodes selected.").arg(selection_.size()));
}

void SelectionCommands::_update_status_message() {
    // This can be called without a selection change, to refit the text. With no single node it
    // returns early and leaves the current message, such as a count of nodes, alone.
    if (!status_node_) return;
    const Node& n = *status_node_;
    QString text = QString("Node %1  type=%2  pos=(%3, %4, %5)  geo=%6  topo=%7")
                       .arg(n.id)
                       .arg(n.type)
                       .arg(n.translate_x, 0, 'f', 2)
                       .arg(n.translate_y, 0, 'f', 2)
                       .arg(n.translate_z, 0, 'f', 2)
                       .arg(n.geometry)
                       .arg(n.topo);
    // The tag is joined on after the arg() chain, so a tag that contains "%1" is shown as typed
    // and not taken for a placeholder.
    const QString tag = one_line(n.text);
    if (!tag.isEmpty()) text += "   Tag: \"" + tag + "\"";
    QStatusBar* bar = context_.status_bar();
    // A bar 800 pixels wide leaves 706 for the text; one of 120 would leave 26, which is raised to
    // 50.
    const int available = std::max(50, bar->width() - STATUS_RESERVE_PX);
    context_.show(bar->fontMetrics().elidedText(text, Qt::ElideRight, available));
}

void SelectionCommands::_on_table_double_click() {
    if (const NodePtr node = table_->selected_node()) viewport_->focus_on_node(*node);
}

NodeList SelectionCommands::_selectable_nodes() const {
    NodeList selectable;
    for (const NodePtr& node : document_.nodes())
        if (is_bulk_selectable(node->type)) selectable.push_back(node);
    return selectable;
}

void SelectionCommands::_on_select_all() {
    // Must use the same test as _selectable_nodes, since the toggle compares the selection's size
    // with that list.
    selection_.select_where([](const Node& node) { return is_bulk_selectable(node.type); });
}

void SelectionCommands::_on_deselect_all() {
    selection_.clear();
}

void SelectionCommands::_on_invert_selection() {
    // Nodes that fail the bulk test never enter the new set, even if they were selected. With A
    // and B selectable, C not, and A and C selected, the set is B alone.
    const QSet<qint64> selected = selection_.id_set();
    QSet<qint64> ids;
    for (const NodePtr& node : _selectable_nodes())
        if (!selected.contains(node->id)) ids.insert(node->id);
    selection_.select(ids);
}

void SelectionCommands::_on_select_all_toggle() {
    // Counts are compared, not ids. With five selectable nodes, four selected leads to select all
    // and five to select none; an empty scene compares 0 with 0 and clears.
    if (selection_.size() < _selectable_nodes().size())
        _on_select_all();
    else
        _on_deselect_all();
}

}  // namespace solvane
