#pragma once

namespace solvane {

// The state every frame of the scene starts from: depth test, one white directional light with
// colour material, smooth shading, alpha blending and back faces culled. The view sets it up
// once per context, and the floor benchmark's bare context the same way, so that the two draw
// under the same lighting and state.
void set_fixed_function_state();

}  // namespace solvane
