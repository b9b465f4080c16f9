#pragma once

#include "gl/render/render_pass.h"

namespace solvane {

// The ground grid on z = 0 that gives the view a floor while the scene has no World Grid of its
// own; its spacing grows with the camera distance.
class ReferenceGridPass final : public RenderPass {
  public:
    void draw(const FrameContext& frame) override;
};

}  // namespace solvane
