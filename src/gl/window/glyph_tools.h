#pragma once

#include <QObject>
#include <memory>

class QMenu;

namespace solvane {

class CommandContext;
class DrawCommands;
class GlyphComposerDialog;
class HyperglyphGeneratorDialog;
class SceneDocument;
class Selection;
class Viewport;

// The Tools menu: the Glyph Composer and the Hyperglyph Generator, each opened modally over the
// window with the scene, selection, view and Draw Mode brushes they work on.
class GlyphTools : public QObject {
    Q_OBJECT

  public:
    GlyphTools(SceneDocument& document, Selection& selection, Viewport* viewport,
               DrawCommands& draw, const CommandContext& context, QObject* parent = nullptr);
    ~GlyphTools() override;

    // "&Glyph Composer…" (Ctrl+G) and "&Hyperglyph Generator…" (Ctrl+H).
    void build_menu(QMenu* tools);

    // The dialogs as the menu opens them, not yet shown.
    [[nodiscard]] std::unique_ptr<GlyphComposerDialog> make_composer() const;
    [[nodiscard]] std::unique_ptr<HyperglyphGeneratorDialog> make_hyperglyph_generator() const;

    void _on_glyph_composer();
    void _on_hyperglyph_generator();

  private:
    SceneDocument& document_;
    Selection& selection_;
    Viewport* viewport_;
    DrawCommands& draw_;
    const CommandContext& context_;
};

}  // namespace solvane
