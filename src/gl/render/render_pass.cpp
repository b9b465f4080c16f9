#include "gl/render/render_pass.h"

namespace solvane {

RenderPass::~RenderPass() = default;

// Most passes draw with the shapes and state of the frame and own no GL objects.
void RenderPass::initialize() {}

void RenderPass::release() {}

}  // namespace solvane
