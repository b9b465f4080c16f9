#pragma once

namespace solvane {

class CommandContext;
class SceneDocument;
class Selection;
class Viewport;

// What the glyph dialogs use of the window: the document they insert into, the selection whose
// first node becomes the parent of an inserted glyph, the main view (its global scale, and Draw
// Mode) and the context for the status bar, colour dialogs and guarded handlers.
struct GlyphDialogHost {
    SceneDocument& document;
    Selection& selection;
    Viewport* viewport;
    const CommandContext& context;
};

}  // namespace solvane
