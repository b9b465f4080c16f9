#pragma once

#include "core/records/node.h"

namespace solvane {

// The GL state every frame starts from: depth, culling, lighting and smoothing on, and the
// background, blending and fog of the World row (the defaults without one). Runs before the
// frame is cleared, since the clear colour is the background.
void apply_world_settings(const Node* world);

}  // namespace solvane
