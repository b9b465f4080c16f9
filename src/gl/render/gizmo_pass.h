#pragma once

#include "gl/render/render_pass.h"

namespace solvane {

// The gizmo's arrows, rings and capped bars in the axis colours, flat and over everything, so
// that a handle is never hidden inside the node it moves. Drawn in immediate mode: hovering and
// dragging never touch the retained scene list.
class GizmoPass final : public RenderPass {
  public:
    void draw(const FrameContext& frame) override;
};

}  // namespace solvane
