/*
 * Adds World Grids to the scene and moves the selection from one grid to the next. Creation hands
 * a grid built with an id from the document to the edit commands, while cycling reads the
 * document's nodes and changes only the selection. The constructor ties cycling to the viewport's
 * request signal through the context's guard, and both commands end with a status message.
 */
#include "gl/window/grid_commands.h"

#include "core/editing/grid_editing.h"
#include "gl/common/command_context.h"
#include "gl/document/scene_document.h"
#include "gl/document/selection.h"
#include "gl/view/viewport.h"
#include "gl/window/edit_commands.h"

namespace solvane {

GridCommands::GridCommands(SceneDocument& document, Selection& selection, Viewport* viewport,
                           EditCommands& edits, const CommandContext& context, QObject* parent)
    : QObject(parent),
      document_(document),
      selection_(selection),
      edits_(edits),
      context_(context) {
    connect(viewport, &Viewport::gridSelectRequested, this,
            context_.guard("World Grid", [this] { _select_next_grid(); }));
}

void GridCommands::_create_world_grid() {
    const NodePtr grid = make_world_grid(document_.issue_ids());
    edits_._add_node_to_scene(grid, true);
    context_.show(QString("World Grid created (node %1): lon -180..180, lat -90..90, 1:1 world "
                          "units. G selects/cycles grids; New Child adds glyphs onto it.")
                      .arg(grid->id));
}

void GridCommands::_select_next_grid() {
    const std::vector<std::int64_t> ids = selection_.ids();
    // The step is worked out from the present selection, so no position is kept here between
    // presses. An empty result leaves the selection as it was.
    const auto step = next_grid(document_.nodes(), {ids.begin(), ids.end()});
    if (!step) {
        context_.show("No World Grid in this scene — use the Add World Grid button.");
        return;
    }
    selection_.select_one(step->id);
    context_.show(QString("World Grid %1 selected (%2 of %3) — Move/Rotate/Scale now apply to it; "
                          "G cycles.")
                      .arg(step->id)
                      .arg(step->position)
                      .arg(step->count));
}

}  // namespace solvane
