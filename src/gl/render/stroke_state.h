#pragma once

namespace solvane {

// The widths of stroked lines and of their round caps (smooth points), set together.
//
// The rasteriser caches every state it has seen under a hash that XORs the state's words, so a
// line width and an equal point size cancel out: every stroke state would share the hash of the
// glyphs' state (widths 1 and 1), and each glyph drawn afterwards would walk past all of them.
// With the thousand widths of a large scene's links, every frame after the first cost 60-80%
// more. Face culling, which lines and points ignore, is off while strokes are drawn, which gives
// their states a hash of their own.
class StrokeState {
  public:
    StrokeState() = default;
    // Culling back on, widths back to 1.
    ~StrokeState();
    StrokeState(const StrokeState&) = delete;
    StrokeState& operator=(const StrokeState&) = delete;

    // Lines and points `pixels` wide from now on.
    void set_width(float pixels);
    // Back to drawing solids, which need culling; the next `set_width` leaves again.
    void end_strokes();

  private:
    bool stroking_ = false;
    bool culled_ = false;  // culling was on when the strokes began
};

}  // namespace solvane
