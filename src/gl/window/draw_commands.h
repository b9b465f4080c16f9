#pragma once

#include <QObject>
#include <QString>
#include <cstdint>

#include "core/glyphs/glyph_recipe.h"
#include "core/records/node.h"

namespace solvane {

class CommandContext;
class NewObjectChoices;
class DrawModeControls;
class GridCommands;
class SceneDocument;
class Selection;
class Viewport;

// Draw Mode's window side: the button and the view's mode kept in step, each stamp built from
// the brush and appended onto a flat World Grid at the cursor, the stroke's tally, and brushes
// loaded from templates. A stroke is one undo entry.
class DrawCommands : public QObject {
    Q_OBJECT

  public:
    DrawCommands(SceneDocument& document, Selection& selection, Viewport* viewport,
                 const NewObjectChoices& new_objects, GridCommands& grids,
                 const CommandContext& context, QObject* parent = nullptr);

    // The "Draw Mode" button and its brush form, which the Create group shows below its
    // defaults (and then owns as a widget).
    [[nodiscard]] DrawModeControls* controls() const { return controls_; }

    // A brush from a template file or the Glyph Composer: added to the "Stamp:" list and chosen.
    void set_draw_stamp_recipe(const GlyphRecipe& recipe);
    void _on_draw_mode_changed(bool on);
    void _on_draw_stamp(double x, double y);
    void _on_draw_stroke_finished();
    // "Load…": asks for a template file, then loads it as a brush.
    void _load_draw_brush();
    // Loads the template as a brush; whether it could be read.
    bool _load_draw_brush_path(const QString& path);

    int _draw_stroke_count = 0;
    std::int64_t _draw_stroke_nodes = 0;

  private:
    // The selected World Grid, else the scene's first; one is created when there is none.
    [[nodiscard]] NodePtr _target_grid();

    SceneDocument& document_;
    Selection& selection_;
    Viewport* viewport_;
    const NewObjectChoices& new_objects_;
    DrawModeControls* controls_;  // made here, adopted by the Create group
    GridCommands& grids_;
    const CommandContext& context_;
};

}  // namespace solvane
