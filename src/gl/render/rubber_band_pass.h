#pragma once

#include "gl/render/render_pass.h"

namespace solvane {

// The translucent rectangle of a rubber-band selection, over everything else in screen pixels.
class RubberBandPass final : public RenderPass {
  public:
    void draw(const FrameContext& frame) override;
};

}  // namespace solvane
