#pragma once

class QWidget;

namespace solvane {

class SceneDocument;
class Viewport;

// A small view of a dialog's glyph, without the reference grid, showing the dialog's own
// document (never the window's scene).
[[nodiscard]] Viewport* new_preview_viewport(SceneDocument& glyph, QWidget* parent = nullptr);

// Points the view's camera at the middle of the glyph's visible nodes' rendered extents, from
// 1.6 times the largest extent (at least 1 unit). The view's own framing never comes closer than
// 50 units, which leaves a small glyph a speck. Nothing changes when no node has a position.
void frame_on_glyph(Viewport& view, SceneDocument& glyph);

}  // namespace solvane
