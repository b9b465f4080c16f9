/*
 * Steps the geometry, topology, colour index or palette of the selected nodes when the viewport
 * asks for it, and shows the result as a message. The constructor connects each signal, through
 * the context's guard, to a handler that supplies the change, the label and the wording for a
 * single node. The handlers share _cycle, which gathers the targets, makes one document edit for
 * them together and then reports. Topology adds a hint about scattered children afterwards.
 */
#include "gl/window/attribute_cycle_commands.h"

#include "core/editing/attribute_cycle.h"
#include "core/editing/select_by.h"
#include "gl/common/command_context.h"
#include "gl/document/scene_document.h"
#include "gl/document/selection.h"
#include "gl/view/viewport.h"
#include "gl/window/scatter_hint.h"

namespace solvane {

namespace {

// A negative number brings its own sign, so only the plus is added: 2 gives "+2", -1 gives "-1"
// and 0 gives "+0".
QString signed_step(int step) {
    return step >= 0 ? QString("+%1").arg(step) : QString::number(step);
}

}  // namespace

AttributeCycleCommands::AttributeCycleCommands(SceneDocument& document, Selection& selection,
                                               Viewport* viewport, const CommandContext& context,
                                               QObject* parent)
    : QObject(parent), document_(document), selection_(selection), context_(context) {
    connect(viewport, &Viewport::geoCycleRequested, this,
            context_.guard("cycle geometry", [this](int step) { _cycle_selected_geometry(step); }));
    connect(viewport, &Viewport::topoCycleRequested, this,
            context_.guard("cycle topology", [this](int step) { _cycle_selected_topology(step); }));
    connect(viewport, &Viewport::colorIndexCycleRequested, this,
            context_.guard("cycle color", [this](int step) { _cycle_selected_color_index(step); }));
    connect(viewport, &Viewport::paletteCycleRequested, this,
            context_.guard("cycle palette", [this](int step) { _cycle_selected_palette(step); }));
}

// Built afresh from the selection on each call; selected nodes whose type is not open to bulk
// changes are skipped.
NodeList AttributeCycleCommands::_targets() const {
    NodeList targets;
    for (const NodePtr& node : selection_.nodes())
        if (is_bulk_selectable(node->type)) targets.push_back(node);
    return targets;
}

// Returns false only when there is nothing to change. The placement flag picks the kind of edit
// the document is told about.
bool AttributeCycleCommands::_cycle(int step, const std::function<void(Node&)>& change,
                                    bool placement, const QString& label, const char* what,
                                    const std::function<QString(const Node&)>& single) {
    const NodeList targets = _targets();
    if (targets.empty()) {
        context_.show("No selection to cycle.");
        return false;
    }
    // The document refreshes the rows, the view and the inspector, and announces the change to
    // the Select By values.
    document_.edit(targets, change, placement ? EditKind::Placement : EditKind::Look, label);
    // Runs after the edit, so single reads the new value from the node. Several nodes may end on
    // different values, so their message gives the step and the count instead.
    context_.show(targets.size() == 1 ? single(*targets.front())
                                      : QString("Cycled %1 %2 on %3 node(s).")
                                            .arg(QString::fromUtf8(what), signed_step(step))
                                            .arg(targets.size()));
    return true;
}

void AttributeCycleCommands::_cycle_selected_geometry(int step) {
    _cycle(
        step,
        [step](Node& node) {
            // The link test is made per node, since one selection can mix links with other types.
            node.geometry = cycle_geometry(node.geometry, step, node.type == NODE_TYPE_LINK);
        },
        true, "Cycle Geometry", "geometry",
        [](const Node& node) {
            return QString("Geometry → %1: %2")
                .arg(node.geometry)
                .arg(QString::fromStdString(geometry_display_name(node.geometry)));
        });
}

void AttributeCycleCommands::_cycle_selected_topology(int step) {
    const bool cycled = _cycle(
        step, [step](Node& node) { node.topo = cycle_topology(node.topo, step); }, true,
        "Cycle Topology", "topology",
        [](const Node& node) {
            return QString("Topology → %1: %2")
                .arg(node.topo)
                .arg(QString::fromStdString(topology_display_name(node.topo)));
        });
    // Comes after the edit, so the hint looks at the new topology, and is skipped when nothing was
    // cycled.
    if (cycled) hint_scattered_children(document_, _targets(), context_);
}

void AttributeCycleCommands::_cycle_selected_color_index(int step) {
    // Passes false for placement: a colour changes the look of a node, not where it sits. The
    // palette handler does the same.
    _cycle(
        step, [step](Node& node) { cycle_color_index(node, step); }, false, "Cycle Color Index",
        "color index",
        [](const Node& node) { return QString("Color index → %1").arg(node.color_index); });
}

void AttributeCycleCommands::_cycle_selected_palette(int step) {
    _cycle(
        step, [step](Node& node) { cycle_palette(node, step); }, false, "Cycle Palette", "palette",
        [](const Node& node) {
            return "Palette → " + QString::fromStdString(palette_display_name(node.palette_id));
        });
}

}  // namespace solvane
