/*
 * Turns node hide flags on and off for three key bindings and four buttons, both of which end in
 * the same methods. A command collects the nodes to touch, hands them to the document with a small
 * callback as one labelled Look edit, then reports a count through the context. The selection is
 * only read here, and its changed signal drives the enabled state of the three buttons that depend
 * on it. The keys work whether or not the button group has been built.
 */
#include "gl/window/visibility_commands.h"

#include <QGroupBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <unordered_set>

#include "core/editing/select_by.h"
#include "gl/common/command_context.h"
#include "gl/common/text_lines.h"
#include "gl/document/scene_document.h"
#include "gl/document/selection.h"

namespace solvane {

VisibilityCommands::VisibilityCommands(SceneDocument& document, Selection& selection,
                                       const CommandContext& context, QObject* parent)
    : QObject(parent), document_(document), selection_(selection), context_(context) {
    // The registered callbacks capture this, so the object has to exist for as long as the
    // registry may run them.
    CommandRegistry& commands = context_.commands();
    commands.add({CommandId::HideSelected,
                  [this] { _hide_selected(); },
                  {{Qt::Key_H}},
                  "Hide the selected nodes"});
    commands.add({CommandId::ShowAll,
                  [this] { _show_all(); },
                  {{Qt::Key_H, Qt::ShiftModifier}},
                  "Show every hidden node"});
    commands.add({CommandId::IsolateSelected,
                  [this] { _isolate_selected(); },
                  {{Qt::Key_I}},
                  "Isolate: hide everything but the selection"});
    // This can fire before build_group has run, which is why the handler tolerates null buttons.
    connect(&selection_, &Selection::changed, this,
            context_.guard("selection", [this] { _on_selection_changed(); }));
}

QGroupBox* VisibilityCommands::build_group() {
    auto* group = new QGroupBox("Visibility");
    auto* layout = new QVBoxLayout(group);
    // The member pointer is captured by value because clicks arrive long after this lambda's
    // parameters are gone.
    const auto add = [&](const char* text, const QString& tip,
                         void (VisibilityCommands::*command)()) {
        auto* button = new QPushButton(text, group);
        button->setToolTip(tip);
        connect(button, &QPushButton::clicked, this,
                context_.guard(text, [this, command] { (this->*command)(); }));
        layout->addWidget(button);
        return button;
    };
    selection_buttons_[0] =
        add("Hide Selected",
            lines({"Hide the selected node(s)  [H]",
                   "Sets each node's own hide flag — children of a hidden node",
                   "stay visible unless hidden themselves. The selection is kept,",
                   "so Show Selected undoes this immediately."}),
            &VisibilityCommands::_hide_selected);
    selection_buttons_[1] =
        add("Show Selected",
            lines({"Clear the hide flag on the selected node(s).",
                   "Tip: check 'Show Hidden Nodes' (Display group) to see and",
                   "select hidden nodes in the 3D view; the table always shows them."}),
            &VisibilityCommands::_show_selected);
    selection_buttons_[2] =
        add("Show Only Selected",
            lines({"Isolate the selection: hide every other node in one step  [I]",
                   "(equivalent to Invert Selection + Hide Selected, without",
                   "disturbing the current selection)."}),
            &VisibilityCommands::_isolate_selected);
    // The returned button is not kept, so Show All stays enabled with an empty selection.
    add("Show All", "Clear the hide flag on every node in the scene  [Shift+H]",
        &VisibilityCommands::_show_all);
    // Sets the starting state, since the signal reports only later changes.
    _on_selection_changed();
    return group;
}

void VisibilityCommands::_on_selection_changed() {
    for (QPushButton* button : selection_buttons_)
        if (button != nullptr) button->setEnabled(!selection_.empty());
}

void VisibilityCommands::_set_selected_hidden(bool hidden) {
    // One list serves both the edit and the message. Nodes that already have the flag count too:
    // hiding three nodes of which two are hidden reports 3.
    const NodeList targets = selection_.nodes();
    const std::int64_t flag = hidden ? 1 : 0;
    document_.edit(
        targets, [flag](Node& node) { node.hide = flag; }, EditKind::Look,
        hidden ? "Hide Selected" : "Show Selected");
    context_.show(QString(hidden ? "%1 node(s) hidden." : "%1 node(s) shown.").arg(targets.size()));
}

void VisibilityCommands::_hide_selected() {
    // The button is disabled without a selection, but the H key still gets here.
    if (selection_.empty()) return context_.show("No selection to hide.");
    _set_selected_hidden(true);
}

void VisibilityCommands::_show_selected() {
    if (selection_.empty()) return context_.show("No selection to show.");
    _set_selected_hidden(false);
}

void VisibilityCommands::_isolate_selected() {
    if (selection_.empty()) return context_.show("No selection to isolate.");
    const std::vector<std::int64_t> ids = selection_.ids();
    // A set keeps the lookup cheap, as it is made for each node in the document.
    const std::unordered_set<std::int64_t> selected(ids.begin(), ids.end());
    // Only the rows whose flag changes are edited; World, Camera and grid rows keep theirs.
    NodeList changed;
    for (const NodePtr& node : document_.nodes()) {
        // Skipping comes before the selection test, so a selected node of such a type that is
        // hidden stays hidden.
        if (!is_bulk_selectable(node->type)) continue;
        const std::int64_t wanted = selected.contains(node->id) ? 0 : 1;
        // With node 2 selected, 1 and 2 hidden and 3 visible, the wanted flags are 1, 0, 1, so
        // only 2 and 3 are edited.
        if (node->hide != wanted) changed.push_back(node);
    }
    // One callback both hides and shows, so it works the flag out again per node.
    document_.edit(
        changed, [&selected](Node& node) { node.hide = selected.contains(node.id) ? 0 : 1; },
        EditKind::Look, "Show Only Selected");
    context_.show(QString("Showing only the %1 selected node(s).").arg(ids.size()));
}

void VisibilityCommands::_show_all() {
    NodeList hidden;
    // Unlike isolating, this has no type filter. With nothing hidden the message reports 0.
    for (const NodePtr& node : document_.nodes())
        if (node->hide != 0) hidden.push_back(node);
    document_.edit(
        hidden, [](Node& node) { node.hide = 0; }, EditKind::Look, "Show All");
    context_.show(QString("All nodes shown (%1 unhidden).").arg(hidden.size()));
}

}  // namespace solvane
