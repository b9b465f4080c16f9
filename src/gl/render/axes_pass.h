#pragma once

#include "gl/render/render_pass.h"

namespace solvane {

// The red, green and blue world axes from the origin, a fixed share of the camera distance long.
class AxesPass final : public RenderPass {
  public:
    void draw(const FrameContext& frame) override;
};

}  // namespace solvane
