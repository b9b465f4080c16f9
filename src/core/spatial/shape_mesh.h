#pragma once

#include <cstdint>
#include <vector>

#include "core/records/node.h"
#include "core/spatial/geometry_data.h"

namespace solvane {

// A glyph shape at unit size as one indexed mesh: the triangles and lines the renderer draws, in
// the order it draws them, over vertices shared wherever every attribute agrees.
struct ShapeMesh {
    std::vector<float> positions;          // x, y, z per shared vertex
    std::vector<float> normals;            // x, y, z per shared vertex
    std::vector<float> uvs;                // u, v per shared vertex; empty unless textured
    std::vector<std::uint32_t> triangles;  // 3 indices each, counter-clockwise from outside
    std::vector<std::uint32_t> lines;      // 2 indices each, for wire shapes
    bool closed = false;                   // a closed solid: back faces may be culled

    [[nodiscard]] std::size_t vertex_count() const { return positions.size() / 3; }
};

// Where a piece of a shape sits in it: moved along Z, and turned half a turn about X to face down
// when `flipped`.
struct ShapePlacement {
    double z = 0.0;
    bool flipped = false;
    friend bool operator==(const ShapePlacement&, const ShapePlacement&) = default;
};

// A piece of a shape in its own frame, and where the shape places it: the cone and the cylinder
// are a side and their caps. A renderer that places each piece with its own transform draws the
// very pixels the quadric calls drew; `shape_mesh` bakes the placements into one mesh.
struct ShapePart {
    ShapeMesh mesh;
    ShapePlacement placement;
};

// How finely the curved shapes are cut. Interactive frames draw the small glyphs coarse.
struct ShapeCut {
    int slices = 16;  // around the axis of spheres, cones and cylinders
    int stacks = 12;  // along the axis of spheres
    int torus_rings = TORUS_RINGS;
    int torus_sides = TORUS_SIDES;
};
inline constexpr ShapeCut FULL_SHAPE_CUT{};
inline constexpr ShapeCut COARSE_SHAPE_CUT{
    .slices = 8, .stacks = 5, .torus_rings = 10, .torus_sides = 6};

// A textured sphere cuts its poles differently (each pole vertex needs its own texture
// coordinate), so plain and textured meshes of one shape may differ in more than their uvs.
enum class ShapeTexturing { Plain, Textured };

// The mesh of a glyph shape; tori depend on their ratio (Node::ratio), rounded as the renderer
// rounds it. Ids with no unit shape of their own (points, imported meshes, lines) give an empty
// mesh; ids outside the table give the sphere they are drawn with. Wire shapes have lines only,
// and their normals point away from the origin.
[[nodiscard]] ShapeMesh shape_mesh(std::int64_t geo_id, double ratio = TORUS_DEFAULT_RATIO,
                                   ShapeTexturing texturing = ShapeTexturing::Plain,
                                   const ShapeCut& cut = FULL_SHAPE_CUT);

// The pieces of a glyph shape, each in its own frame; one piece at the origin for most shapes.
[[nodiscard]] std::vector<ShapePart> shape_parts(std::int64_t geo_id,
                                                 double ratio = TORUS_DEFAULT_RATIO,
                                                 ShapeTexturing texturing = ShapeTexturing::Plain,
                                                 const ShapeCut& cut = FULL_SHAPE_CUT);

}  // namespace solvane
