/*
 * Puts collapse and expand commands in the View menu and reports what each did. The commands pass
 * the selected ids or a depth to the document, which holds the collapsed state, then read its
 * hidden count for the message. Only `_hide_collapsed` edits nodes: it turns the view state into
 * hide flags.
 */
#include "gl/window/collapse_commands.h"

#include <QMenu>
#include <vector>

#include "core/mapping/collapsed_subtrees.h"
#include "gl/common/command_context.h"
#include "gl/document/scene_document.h"
#include "gl/document/selection.h"

namespace solvane {

CollapseCommands::CollapseCommands(SceneDocument& document, Selection& selection,
                                   const CommandContext& context, QObject* parent)
    : QObject(parent), document_(document), selection_(selection), context_(context) {}

void CollapseCommands::build_menu(QMenu* view) {
    view->addSeparator();
    context_.add_action(
        view, "C&ollapse Selected", [this] { _collapse_selected(); }, "Ctrl+[",
        "Hide everything below the selected nodes; each shows how many nodes it hides.");
    context_.add_action(
        view, "E&xpand Selected", [this] { _expand_selected(); }, "Ctrl+]",
        "Show what the selected nodes hide, and the selected nodes themselves.");
    context_.add_action(
        view, "Expand &All", [this] { _expand_all(); }, "Alt+0", "Show every collapsed subtree.");
    context_.add_action(
        view, "&Hide Collapsed Subtrees", [this] { _hide_collapsed(); }, {},
        "Turn what the collapsed nodes hide into hidden nodes, saved with the scene (Undo "
        "gives them back), and expand everything.");
    QMenu* depths = view->addMenu("Collapse to &Depth");
    // Both bounds are included. The depth is also the shortcut's digit, so depth 2 gets Alt+2, and
    // the range has to stay within single digits. Each action captures its own copy of the depth.
    for (std::int64_t depth = COLLAPSE_DEPTH_MIN; depth <= COLLAPSE_DEPTH_MAX; ++depth) {
        context_.add_action(
            depths, QString("Depth &%1").arg(depth), [this, depth] { _collapse_to_depth(depth); },
            QString("Alt+%1").arg(depth),
            QString("Show the roots and %1 level(s) below them; collapse the rest.").arg(depth));
    }
}

void CollapseCommands::_collapse_selected() {
    if (selection_.empty()) return context_.show("No selection to collapse.");
    // A copy of the ids, so the list stays fixed while the document works through it.
    const std::vector<std::int64_t> ids = selection_.ids();
    const std::size_t count = document_.collapse(ids);
    if (count == 0)
        return context_.show("Nothing to collapse: no selected node has children to hide.");
    // The two numbers differ in scope: the first is this call's result, the second the document's
    // total, which includes what earlier collapses hide.
    context_.show(QString("Collapsed %1 node(s): %2 node(s) hidden.")
                      .arg(count)
                      .arg(document_.collapsed().hidden_count()));
}

void CollapseCommands::_expand_selected() {
    if (selection_.empty()) return context_.show("No selection to expand.");
    const std::vector<std::int64_t> ids = selection_.ids();
    const std::size_t count = document_.expand(ids);
    // A count of 0 covers a selection of nodes that are all expanded already, which is told apart
    // from an empty selection above.
    if (count == 0) return context_.show("Nothing to expand: no selected node is collapsed.");
    context_.show(QString("Expanded %1 node(s): %2 node(s) still hidden.")
                      .arg(count)
                      .arg(document_.collapsed().hidden_count()));
}

void CollapseCommands::_expand_all() {
    const std::size_t count = document_.expand_all();
    if (count == 0) return context_.show("Nothing is collapsed.");
    context_.show(QString("Expanded all %1 collapsed node(s).").arg(count));
}

void CollapseCommands::_collapse_to_depth(std::int64_t depth) {
    document_.collapse_to_depth(depth);
    context_.show(QString("Collapsed to depth %1: %2 node(s) hidden.")
                      .arg(depth)
                      .arg(document_.collapsed().hidden_count()));
}

void CollapseCommands::_hide_collapsed() {
    if (document_.collapsed().empty()) return context_.show("Nothing is collapsed.");
    // Gathered while the subtrees are still collapsed, since `under_collapsed` is what picks the
    // nodes. Those with their own hide flag set are left out of both the edit and the count: of 5
    // nodes below a collapsed one, 2 of them already hidden, 3 are changed and reported. The
    // expansion comes last, when the flags have taken over the hiding.
    NodeList targets;
    for (const NodePtr& node : document_.nodes())
        if (node->under_collapsed && node->hide == 0) targets.push_back(node);
    document_.edit(
        targets, [](Node& node) { node.hide = 1; }, EditKind::Look, "Hide Collapsed Subtrees");
    (void)document_.expand_all();
    context_.show(QString("%1 node(s) of collapsed subtrees hidden.").arg(targets.size()));
}

// The level in the text is the constant for opening, not read from the document, so the note fits
// only straight after an open, before the user collapses to another depth.
QString CollapseCommands::opened_collapsed_note(const SceneDocument& document) {
    const std::size_t hidden = document.collapsed().hidden_count();
    if (hidden == 0) return {};
    return QString(
               "too large to draw at once: collapsed below level %1, %2 node(s) hidden "
               "(Ctrl+] expands the selection, Alt+0 expands all)")
        .arg(COLLAPSE_ON_OPEN_DEPTH)
        .arg(hidden);
}

}  // namespace solvane
