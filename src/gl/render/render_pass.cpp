#include "gl/render/render_pass.h"

namespace solvane {

RenderPass::~RenderPass() = default;

// Most passes draw with the shapes and state of the frame and own no GL objects.
void RenderPass::initialize() {}

void RenderPass::release() {}

std::size_t RenderPass::begin_slices(const FrameContext&) {
    return 1;
}

void RenderPass::draw_slice(const FrameContext& frame, std::size_t first, std::size_t last) {
    if (first == 0 && last > 0) draw(frame);
}

void RenderPass::end_slices(const FrameContext&) {}

}  // namespace solvane
