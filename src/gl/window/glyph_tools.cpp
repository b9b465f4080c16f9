/*
 * Builds the glyph dialogs on demand and runs them from the menu. Each opening makes a new dialog
 * over the shared document, selection and viewport, so no dialog object is kept between openings.
 * The factories are separate from the handlers, which lets a caller hold a dialog without entering
 * its modal loop.
 */
#include "gl/window/glyph_tools.h"

#include <QMenu>

#include "gl/common/command_context.h"
#include "gl/common/text_lines.h"
#include "gl/dialogs/glyph_composer_dialog.h"
#include "gl/dialogs/hyperglyph_generator_dialog.h"
#include "gl/window/draw_commands.h"

namespace solvane {

GlyphTools::GlyphTools(SceneDocument& document, Selection& selection, Viewport* viewport,
                       DrawCommands& draw, const CommandContext& context, QObject* parent)
    : QObject(parent),
      document_(document),
      selection_(selection),
      viewport_(viewport),
      draw_(draw),
      context_(context) {}

GlyphTools::~GlyphTools() = default;

void GlyphTools::build_menu(QMenu* tools) {
    context_.add_action(
        tools, "&Glyph Composer…", [this] { _on_glyph_composer(); }, "Ctrl+G",
        "Build and preview hierarchical glyph templates.");
    context_.add_action(
        tools, "&Hyperglyph Generator…", [this] { _on_hyperglyph_generator(); }, "Ctrl+H",
        lines({"Procedurally generate a single randomized multi-level hyperglyph",
               "from a branch-level count and a node budget. For batches of many",
               "designs at once, see hyperglyph_lab/ instead."}));
}

std::unique_ptr<GlyphComposerDialog> GlyphTools::make_composer() const {
    auto composer = std::make_unique<GlyphComposerDialog>(
        GlyphDialogHost{document_, selection_, viewport_, context_});
    // The composer is also the connection's context object, so the link ends with the dialog. The
    // handler captures this, so these tools must outlive any composer they hand out. The method
    // can be const because draw_ is a reference, and the brush is set on the object it refers to.
    QObject::connect(composer.get(), &GlyphComposerDialog::drawBrushChosen, composer.get(),
                     context_.guard("Use as Draw Brush", [this](const GlyphRecipe& brush) {
                         draw_.set_draw_stamp_recipe(brush);
                     }));
    return composer;
}

std::unique_ptr<HyperglyphGeneratorDialog> GlyphTools::make_hyperglyph_generator() const {
    return std::make_unique<HyperglyphGeneratorDialog>(
        GlyphDialogHost{document_, selection_, viewport_, context_});
}

void GlyphTools::_on_glyph_composer() {
    // The temporary owner lives until exec() returns, then destroys the dialog.
    make_composer()->exec();
}

void GlyphTools::_on_hyperglyph_generator() {
    make_hyperglyph_generator()->exec();
}

}  // namespace solvane
