#pragma once

#include <vector>

#include "gl/render/render_pass.h"

namespace solvane {

// The yellow boxes around the selected nodes and glyph links. Drawn every frame outside the
// retained node list, so that selecting never forces a recompile.
class SelectionPass final : public RenderPass {
  public:
    void draw(const FrameContext& frame) override;

  private:
    std::vector<float> lines_;  // the outlines' edges, kept from frame to frame for the storage
};

}  // namespace solvane
