#pragma once

#include "core/spatial/mesh_builder.h"

namespace solvane {

// The curved shapes as the classic GL utility quadrics cut them (smooth normals, outside
// orientation), vertex for vertex in their single-precision arithmetic, so that the shared-vertex
// meshes draw the very pixels the quadric calls drew.

using QuadricPlacement = ShapePlacement;

// The vertex where the placement puts it, as a fixed-function matrix would compute it in single
// precision.
[[nodiscard]] MeshVertex placed(MeshVertex v, const QuadricPlacement& at);

// A sphere of radius 1 about the origin, poles on Z. Plain fill closes the poles with fans;
// textured fill uses strips throughout; wire draws the inner parallels and the meridians.
void add_quadric_sphere(MeshBuilder& out, int slices, int stacks, bool wire, bool textured);

// The side of a cone or cylinder from z = 0 (radius `base`) to z = height (radius `top`), one
// stack; wire draws both rims and the slice lines.
void add_quadric_side(MeshBuilder& out, double base, double top, double height, int slices,
                      bool wire, bool textured, const QuadricPlacement& at);

// A disk of radius 1 facing +Z (before the placement), one loop.
void add_quadric_disk(MeshBuilder& out, int slices, bool textured, const QuadricPlacement& at);

}  // namespace solvane
