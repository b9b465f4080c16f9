/*
 * Supplies the calculations for drawing nodes onto a grid with the cursor. A pixel becomes a world
 * ray, the ray becomes a longitude and latitude on the grid, and a brush's fresh nodes are moved
 * there with optional random heading and size. No state is kept between calls: the caller holds
 * the last stamp position and the random generator.
 */
#include "core/editing/draw_stamp.h"

#include <Eigen/LU>
#include <cmath>

namespace solvane {

namespace {

// Magnitudes below this count as zero before a division.
constexpr double DRAW_EPSILON = 1e-9;

}  // namespace

std::optional<Ray> screen_ray(const Mat4& modelview, const Mat4& projection, double x, double y,
                              double width, double height) {
    if (width <= 0 || height <= 0) return {};
    Mat4 inverse;
    bool invertible = false;
    (projection * modelview).computeInverseWithCheck(inverse, invertible);
    if (!invertible) return {};
    // Maps pixels to -1..1 with y turned up: in an 800 by 600 view, (0, 0) becomes (-1, 1) and
    // (400, 300) becomes (0, 0).
    const double nx = 2 * x / width - 1, ny = 1 - 2 * y / height;
    const Eigen::Vector4d near = inverse * Eigen::Vector4d(nx, ny, -1, 1);
    const Eigen::Vector4d far = inverse * Eigen::Vector4d(nx, ny, 1, 1);
    if (std::abs(near.w()) < DRAW_EPSILON || std::abs(far.w()) < DRAW_EPSILON) return {};
    const Vec3 start = near.head<3>() / near.w();
    const Vec3 along = far.head<3>() / far.w() - start;
    const double length = along.norm();
    // Written as a negated test so that a not-a-number length is refused too.
    if (!(length >= DRAW_EPSILON)) return {};
    return Ray{start, along / length};
}

std::optional<std::array<double, 2>> grid_hit(const Ray& ray, const Vec3& grid_pos,
                                              const Mat3& grid_basis,
                                              const std::array<double, 2>& grid_center,
                                              double draw_z) {
    Mat3 inverse;
    bool invertible = false;
    grid_basis.computeInverseWithCheck(inverse, invertible);
    if (!invertible) return {};
    const Vec3 origin = inverse * (ray.origin - grid_pos);
    // Left unnormalised, so t still measures world distance along a unit ray. From local z 10 with
    // direction z -2, the plane at 0 is met at t = 5.
    const Vec3 direction = inverse * ray.direction;
    if (std::abs(direction.z()) < DRAW_EPSILON) return {};
    const double t = (draw_z - origin.z()) / direction.z();
    if (t <= 0) return {};
    const Vec3 hit = origin + t * direction;
    return std::array<double, 2>{hit.x() + grid_center[0], hit.y() + grid_center[1]};
}

std::int64_t brush_node_count(const GlyphRecipe* recipe) {
    return recipe ? recipe_node_count(*recipe) : 1;
}

NodeList brush_nodes(const GlyphRecipe* recipe, const NewObjectDefaults& defaults, const Node& grid,
                     std::int64_t start_id, Random& rng) {
    if (recipe) return generate_nodes(*recipe, rng, start_id, grid.id, grid.branch_level + 1);
    return {make_child_node(defaults, start_id, grid, {}, 0.0)};
}

// Adds to the roots' existing positions, so a glyph with several roots keeps its layout. A stamp
// must be placed once, as a second call would shift it again.
StampJitter place_stamp(NodeList& nodes, std::int64_t base_branch_level, double lon, double lat,
                        double z, double heading_jitter_deg, double scale_jitter_pct, Random& rng) {
    StampJitter jitter;
    // Zero jitter draws no number and leaves the generator's sequence as it was.
    if (heading_jitter_deg != 0.0)
        jitter.heading = rng.uniform_real(-heading_jitter_deg, heading_jitter_deg);
    if (scale_jitter_pct != 0.0)
        jitter.scale_factor = 1 + rng.uniform_real(-scale_jitter_pct, scale_jitter_pct) / 100;
    for (const NodePtr& node : nodes) {
        if (node->branch_level != base_branch_level) continue;
        node->translate_x += lon;
        node->translate_y += lat;
        node->translate_z += z;
        node->rotate_z += jitter.heading;
        node->scale_x *= jitter.scale_factor;
        node->scale_y *= jitter.scale_factor;
        node->scale_z *= jitter.scale_factor;
    }
    return jitter;
}

bool should_stamp(const std::optional<std::array<double, 2>>& last, double x, double y,
                  double spacing_px) {
    if (!last) return true;
    const double dx = x - (*last)[0], dy = y - (*last)[1];
    // Compares squares to avoid a root: a move of (6, 8) gives 100 and just meets a spacing of 10.
    return dx * dx + dy * dy >= spacing_px * spacing_px;
}

}  // namespace solvane
