#pragma once

#include <cstddef>

namespace solvane {

struct FrameContext;

// One step of drawing the view. The view keeps its passes in a list: it initialises them all when
// its GL context is made, releases them all with that context current before it goes, and has
// them draw in order every frame. A pass leaves the GL state as it found it.
class RenderPass {
  public:
    RenderPass() = default;
    virtual ~RenderPass();
    RenderPass(const RenderPass&) = delete;
    RenderPass& operator=(const RenderPass&) = delete;

    // A new context: the GL names of an earlier one mean nothing in it.
    virtual void initialize();
    // Frees the pass's GL objects while their context is still current.
    virtual void release();
    virtual void draw(const FrameContext& frame) = 0;

    // A full frame too large to draw at once is drawn in slices across turns of the event loop,
    // into a target that keeps what the earlier slices drew. `begin_slices` readies the frame
    // and says how many units of work it holds; `draw_slice` draws units [first, last), in
    // order, each slice with the frame's state loaded anew; `end_slices` follows the last one.
    // Nothing else draws with the pass in between. A pass that cannot be split is one unit.
    [[nodiscard]] virtual std::size_t begin_slices(const FrameContext& frame);
    virtual void draw_slice(const FrameContext& frame, std::size_t first, std::size_t last);
    virtual void end_slices(const FrameContext& frame);
};

}  // namespace solvane
