#pragma once

#include "core/records/node.h"

namespace solvane {

// World Grids drawn by code of their own rather than by the shape library, in the ±1 local units
// of the grid's draw matrix. All calls need the view's context current; each leaves the GL state
// as it found it, except that lighting is left on, as every node drawing does.

// A grid at its draw matrix: unless it is lines only (a wire geometry), the plate or the globe in
// the grid's colour or with its texture (a GL name, 0 for none), then the lattice or graticule,
// in half alpha over a surface. Unlit: a map shows at full brightness.
void draw_world_grid(const Node& grid, const float* gl_matrix, unsigned texture);
// Whether the grid draws its texture at all: a lines-only grid has no surface to put it on.
[[nodiscard]] bool world_grid_draws_texture(const Node& grid);

// The surfaces alone, at the current matrix and colour; also the pick pass's occluders.
void draw_flat_plate(bool textured);
void draw_globe_surface(bool textured);

}  // namespace solvane
