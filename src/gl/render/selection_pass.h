#pragma once

#include <cstdint>
#include <functional>
#include <unordered_set>
#include <vector>

#include "gl/render/render_pass.h"

namespace solvane {

// The yellow boxes around the selected nodes and glyph links. Drawn every frame outside the
// retained node list, so that selecting never forces a recompile.
class SelectionPass final : public RenderPass {
  public:
    void draw(const FrameContext& frame) override;

  private:
    // The outlines of a selection too large for a box each: boxes a speck on screen become
    // dots, and those out of view are left out. `drawn`, when set, holds the ids a draw limit
    // leaves in.
    void draw_huge(const FrameContext& frame, const std::unordered_set<std::int64_t>* drawn,
                   const std::function<void()>& flush);

    std::vector<float> lines_;
    std::vector<float> dots_;  // the centres of speck outlines  // the outlines' edges, kept from
                               // frame to frame for the storage
};

}  // namespace solvane
