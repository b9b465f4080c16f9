/*
 * Lays out the children of the selected parents, or of the whole scene, and hands the result to
 * the document in a single apply call. Both menu entries run through _lay_out: the tree layout
 * moves the live records on the GUI thread, the force layout moves copies on a worker. Either way
 * the outcome is a SceneChange, which is checked for cancellation and for having steps before it
 * is applied.
 */
#include "gl/window/layout_commands.h"

#include <QMenu>
#include <exception>
#include <memory>
#include <optional>
#include <utility>
#include <variant>

#include "core/layout/layout_command.h"
#include "gl/common/background_task.h"
#include "gl/common/command_context.h"
#include "gl/common/text_lines.h"
#include "gl/document/scene_document.h"
#include "gl/document/selection.h"
#include "gl/view/viewport.h"

namespace solvane {

LayoutCommands::LayoutCommands(SceneDocument& document, Selection& selection, Viewport* viewport,
                               const CommandContext& context, QObject* parent)
    : QObject(parent),
      document_(document),
      selection_(selection),
      viewport_(viewport),
      context_(context) {}

void LayoutCommands::build_menu(QMenu* edit) {
    context_.add_action(
        edit, LAY_OUT_CHILDREN_LABEL, [this] { (void)_lay_out(LayoutKind::Tree); }, "Ctrl+Shift+L",
        lines({"Spread the children of the selected parents evenly over each parent's",
               "topology, sized so that siblings do not overlap; with nothing selected,",
               "the whole scene from its roots down.  [Ctrl+Shift+L]"}));
    context_.add_action(
        edit, "Lay Out Children (Force)", [this] { (void)_lay_out(LayoutKind::Force); }, {},
        lines({"Place the whole families below the selected parents (below the roots",
               "when nothing is selected) force-directed: parents and links pull, every",
               "glyph pushes the others away. Runs in the background; Cancel keeps the",
               "scene as it was."}));
}

// The base scale is read from the viewport for each run, so a new value counts from the next
// layout on. viewport_ must not be null here.
LayoutOptions LayoutCommands::_options(LayoutKind kind) const {
    return LayoutOptions{.kind = kind, .base_scale = viewport_->settings().base_scale};
}

// Returns false for a cancelled, outdated or empty layout. The selected ids are copied first, so
// the layout and the change's two selection fields name the same parents even if the selection
// changes while the worker runs.
bool LayoutCommands::_lay_out(LayoutKind kind) {
    const std::vector<std::int64_t> parents = selection_.ids();
    const LayoutOptions options = _options(kind);
    std::optional<SceneChange> change;
    bool applied = false;
    if (kind == LayoutKind::Tree) {
        // Fast enough for the GUI thread; the records are laid out where they are.
        NodeList nodes = document_.nodes();
        change = lay_out_children_change(nodes, parents, options);
        applied = true;
    } else {
        // The worker lays out copies: the document's records stay as they are (and drawable)
        // until the result is applied here. Rows are the same in both lists.
        const std::uint64_t serial = document_.serial();
        // The worker's lambda shares ownership of this list, so it does not depend on a local of
        // this call.
        auto copies = std::make_shared<NodeList>();
        copies->reserve(document_.nodes().size());
        for (const NodePtr& node : document_.nodes())
            copies->push_back(std::make_shared<Node>(*node));
        // The outer optional belongs to the background run, the inner one to the layout. If either
        // is empty, change stays empty and the run is reported as cancelled.
        std::optional<std::optional<SceneChange>> computed =
            run_in_background<std::optional<SceneChange>>(
                {.label = "Laying out (force-directed)…",
                 .parent = context_.dialog_parent(),
                 .dialog_delay = progress_delay_},
                [copies, parents, options](const TaskProgress& progress) {
                    return lay_out_children_change(*copies, parents, options, progress);
                });
        if (computed) change = std::move(*computed);
        // A reload (Watch and Reload) may have replaced the scene while the layout ran: its
        // rows are not the ones laid out.
        if (document_.serial() != serial || document_.nodes().size() != copies->size()) {
            context_.show("Lay Out Children: the scene changed meanwhile; nothing moved.");
            return false;
        }
    }
    if (!change) {
        context_.show("Lay Out Children cancelled; nothing moved.");
        return false;
    }
    // Must precede steps.front() below, which needs at least one step.
    if (change->steps.empty()) {
        context_.show("Lay Out Children: nothing to move.");
        return false;
    }
    // Counted now because apply takes the change by move.
    const std::size_t moved = std::get<FieldEdits>(change->steps.front()).rows().size();
    change->selection_before = parents;
    change->selection_after = parents;
    // applied is true for the tree layout, whose records already hold their new values, and false
    // for the force layout.
    document_.apply(std::move(*change), EditKind::Placement, applied);
    context_.show(QString("Lay Out Children: %1 node(s) placed%2.")
                      .arg(moved)
                      .arg(parents.empty() ? QString(" (whole scene)") : QString()));
    return true;
}

}  // namespace solvane
