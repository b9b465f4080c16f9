#pragma once

// Draw Mode's arithmetic: the ray under a cursor, where it meets a flat World Grid's drawing
// plane in the grid's own longitude and latitude, where a stamp's roots go and how far a drag
// travels between stamps.

#include <array>
#include <optional>

#include "core/base/random.h"
#include "core/editing/node_editing.h"
#include "core/glyphs/glyph_recipe.h"
#include "core/records/node.h"
#include "core/spatial/topology.h"

namespace solvane {

struct Ray {
    Vec3 origin = Vec3::Zero();
    Vec3 direction = Vec3::UnitZ();  // unit length
};

// The world ray under widget pixel (x, y) of a width × height view (origin top left, y down),
// from the modelview and projection of the frame it shows; nothing when the matrices are
// singular.
[[nodiscard]] std::optional<Ray> screen_ray(const Mat4& modelview, const Mat4& projection, double x,
                                            double y, double width, double height);

// (longitude, latitude) where the ray meets the grid's plane at local z = draw_z: the values a
// child of the grid is given to land exactly there, whatever the grid's translate, rotation,
// scale or nesting. Nothing when the ray runs parallel to the plane, the plane is behind it or
// the basis is singular.
[[nodiscard]] std::optional<std::array<double, 2>> grid_hit(
    const Ray& ray, const Vec3& grid_pos, const Mat3& grid_basis,
    const std::array<double, 2>& grid_center, double draw_z = 0.0);

// How many nodes one stamp of the brush makes: the recipe's whole glyph, or one object.
[[nodiscard]] std::int64_t brush_node_count(const GlyphRecipe* recipe);

// One stamp's nodes as children of the grid, ids from `start_id`, roots at the grid's origin:
// the recipe's glyph (random placements drawn from `rng`), or without a recipe one object of
// the New Object Defaults.
[[nodiscard]] NodeList brush_nodes(const GlyphRecipe* recipe, const NewObjectDefaults& defaults,
                                   const Node& grid, std::int64_t start_id, Random& rng);

struct StampJitter {
    double heading = 0.0;       // degrees added to each root's rotate_z
    double scale_factor = 1.0;  // multiplies each root's three scales
};

// Moves a stamp's roots (the nodes at `base_branch_level`) to (lon, lat, z) and gives them all
// one random heading in ±heading_jitter_deg and one size factor in ±scale_jitter_pct percent,
// drawn in that order; deeper nodes follow through the hierarchy.
StampJitter place_stamp(NodeList& nodes, std::int64_t base_branch_level, double lon, double lat,
                        double z, double heading_jitter_deg, double scale_jitter_pct, Random& rng);

// Whether a drag at (x, y) has travelled at least the spacing from the last stamp; always
// without one. Spacing 0 stamps on every move.
[[nodiscard]] bool should_stamp(const std::optional<std::array<double, 2>>& last, double x,
                                double y, double spacing_px);

}  // namespace solvane
