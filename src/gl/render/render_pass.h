#pragma once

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
};

}  // namespace solvane
