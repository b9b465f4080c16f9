/*
 * Turns mouse strokes in Draw Mode into nodes on a flat World Grid. Requests from the controls go
 * to the view, which answers with signals for a mode change, each stamp and the end of a stroke. A
 * stamp picks its grid, finds where the cursor meets the drawing plane, then builds, places and
 * appends the brush's nodes. Stamps add to a tally that the end of the stroke reports and clears,
 * so that handler has to run after the last stamp. Brushes loaded from a file join the controls'
 * list, where the next stamp reads the chosen one.
 */
#include "gl/window/draw_commands.h"

#include <QFileDialog>
#include <QPushButton>
#include <algorithm>

#include "core/base/error.h"
#include "core/editing/draw_stamp.h"
#include "gl/common/command_context.h"
#include "gl/common/qt_paths.h"
#include "gl/document/scene_document.h"
#include "gl/document/selection.h"
#include "gl/view/viewport.h"
#include "gl/window/draw_mode_controls.h"
#include "gl/window/grid_commands.h"
#include "gl/window/new_object_choices.h"

namespace solvane {

namespace {

constexpr int MODE_MESSAGE_MS = 6000;
// Each append in a stroke carries this same name, which lets the document treat them as one
// gesture until end_gesture closes it.
const QString STROKE_GESTURE = "draw stroke";

bool is_grid(const Node& node) {
    return node.type == NODE_TYPE_GRID;
}

}  // namespace

DrawCommands::DrawCommands(SceneDocument& document, Selection& selection, Viewport* viewport,
                           const NewObjectChoices& new_objects, GridCommands& grids,
                           const CommandContext& context, QObject* parent)
    : QObject(parent),
      document_(document),
      selection_(selection),
      viewport_(viewport),
      new_objects_(new_objects),
      controls_(new DrawModeControls),
      grids_(grids),
      context_(context) {
    connect(controls_, &DrawModeControls::drawModeToggled, this,
            context_.guard("Draw Mode", [this](bool on) { viewport_->set_draw_mode(on); }));
    connect(controls_, &DrawModeControls::stampSpacingChanged, this,
            context_.guard("Draw Mode",
                           [this](double px) { viewport_->set_draw_stamp_spacing_px(px); }));
    connect(controls_, &DrawModeControls::loadBrushRequested, this,
            context_.guard("Draw brush", [this] { _load_draw_brush(); }));
    connect(viewport_, &Viewport::drawModeChanged, this,
            context_.guard("Draw Mode", [this](bool on) { _on_draw_mode_changed(on); }));
    connect(viewport_, &Viewport::drawStampRequested, this,
            context_.guard("Draw Mode", [this](float x, float y) { _on_draw_stamp(x, y); }));
    connect(viewport_, &Viewport::drawStrokeFinished, this,
            context_.guard("Draw Mode", [this] { _on_draw_stroke_finished(); }));
}

void DrawCommands::set_draw_stamp_recipe(const GlyphRecipe& recipe) {
    controls_->add_brush(recipe);
}

void DrawCommands::_on_draw_mode_changed(bool on) {
    // Brings the button along when the mode was changed elsewhere. setChecked does not emit
    // clicked, the signal the controls forward, so this cannot loop back to the view.
    controls_->draw_button()->setChecked(on);
    if (on && std::none_of(document_.nodes().begin(), document_.nodes().end(),
                           [](const NodePtr& n) { return is_grid(*n); }))
        grids_._create_world_grid();
    context_.show(on ? QString("Draw Mode ON — click / drag stamps New Object Defaults onto the "
                               "grid at Draw Z; right-drag orbits  [D or Esc exits]")
                     : QString("Draw Mode off"),
                  MODE_MESSAGE_MS);
}

NodePtr DrawCommands::_target_grid() {
    for (const NodePtr& node : selection_.nodes())
        if (is_grid(*node)) return node;
    for (const NodePtr& node : document_.nodes())
        if (is_grid(*node)) return node;
    grids_._create_world_grid();
    // The grid is looked up again after being made, so a null result means that the call above did
    // not add one to the document.
    for (const NodePtr& node : document_.nodes())
        if (is_grid(*node)) return node;
    return nullptr;
}

void DrawCommands::_on_draw_stamp(double x, double y) {
    const NodePtr grid = _target_grid();
    if (!grid) return;
    if (grid_is_globe(*grid)) {
        context_.show(
            "Draw Mode draws on flat grids only for now — switch the grid's Shape to Flat in the "
            "World Grid panel.");
        return;
    }
    const double draw_z = controls_->draw_z();
    // The same draw_z goes into the hit test and into place_stamp, so the nodes are placed at the
    // height the cursor was tested against. No hit means no stamp.
    const auto hit = viewport_->draw_plane_hit(x, y, *grid, draw_z);
    if (!hit) return;
    const GlyphRecipe* recipe = controls_->stamp_recipe();
    // The size is checked before ids are issued or nodes built, so a brush over the limit fails
    // before any node of the stamp exists.
    const std::int64_t count = brush_node_count(recipe);
    if (count > MAX_GENERATED_NODES)
        throw Error("The brush \"" + recipe->name + "\" would make " + std::to_string(count) +
                    " nodes a stamp; a glyph may have at most " +
                    std::to_string(MAX_GENERATED_NODES) + ".");
    if (count <= 0) return;
    NodeList stamp = brush_nodes(recipe, new_objects_.defaults(), *grid, document_.issue_ids(count),
                                 shared_random());
    if (stamp.empty()) return;
    (void)place_stamp(stamp, grid->branch_level + 1, (*hit)[0], (*hit)[1], draw_z,
                      controls_->heading_jitter(), controls_->scale_jitter(), shared_random());
    document_.append(stamp, "Draw", STROKE_GESTURE);
    // Counted only after the append, so skipped or failed stamps stay out of the tally.
    ++_draw_stroke_count;
    _draw_stroke_nodes += static_cast<std::int64_t>(stamp.size());
}

void DrawCommands::_on_draw_stroke_finished() {
    document_.end_gesture();
    if (_draw_stroke_count > 0) {
        // Each counted stamp holds at least one node, so equal totals mean one node a stamp. Three
        // stamps of a four-node brush read "3 stamp(s), 12 node(s)"; three single objects read "3
        // object(s)".
        const QString what =
            _draw_stroke_count != _draw_stroke_nodes
                ? QString("%1 stamp(s), %2 node(s)").arg(_draw_stroke_count).arg(_draw_stroke_nodes)
                : QString("%1 object(s)").arg(_draw_stroke_count);
        context_.show(
            QString("Drew %1 — Shift+drag selects a region, Delete removes it.").arg(what));
    }
    _draw_stroke_count = 0;
    _draw_stroke_nodes = 0;
}

void DrawCommands::_load_draw_brush() {
    const QString path =
        QFileDialog::getOpenFileName(context_.dialog_parent(), "Load Glyph Template as Draw Brush",
                                     {}, "Glyph Template (*.json)");
    if (!path.isEmpty()) (void)_load_draw_brush_path(path);
}

bool DrawCommands::_load_draw_brush_path(const QString& path) {
    GlyphRecipe recipe;
    try {
        // The brush list is touched only after a successful load, so a template that fails here
        // leaves the current brush chosen.
        recipe = load_recipe(to_path(path));
    } catch (const Error& e) {
        context_.show(QString("Template load failed: %1").arg(QString::fromUtf8(e.what())));
        return false;
    }
    set_draw_stamp_recipe(recipe);
    context_.show(QString("Draw brush: \"%1\" — Draw Mode stamps this hyperglyph.")
                      .arg(QString::fromStdString(recipe.name)));
    return true;
}

}  // namespace solvane
