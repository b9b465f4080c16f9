/*
 * Draws a complete random design: first the choices that hold for the whole glyph (branching,
 * shape family, palette, translucency), then the trunk, then each deeper level from its parent
 * outward. All draws share one generator, so adding, removing or moving one changes everything
 * drawn after it for the same seed. The metadata records the design-wide choices next to the
 * recipe they produced.
 */
#include "hyperglyph_lab/random_recipe.h"

#include <algorithm>
#include <array>
#include <span>

#include "hyperglyph_lab/hsv_color.h"
#include "hyperglyph_lab/hyperglyph_tables.h"
#include "hyperglyph_lab/level_counts.h"
#include "hyperglyph_lab/palette_scheme.h"

namespace solvane {

namespace {

constexpr std::array<std::int64_t, 3> AXES = {0, 1, 2};

template <class T, std::size_t N>
const T& pick(Random& rng, const std::array<T, N>& items) {
    return rng.choice(std::span<const T>(items));
}

Rgba with_alpha(const Rgb& rgb, int alpha) {
    return {rgb.r, rgb.g, rgb.b, alpha};
}

// An alpha from [lo, hi] for translucent designs (one draw), opaque otherwise (none).
int draw_alpha(Random& rng, bool translucent, std::int64_t lo, std::int64_t hi) {
    return translucent ? static_cast<int>(rng.uniform_int(lo, hi)) : 255;
}

LevelSpec trunk_level(Random& rng, const GeoFamily& family, const std::vector<double>& hues,
                      bool translucent) {
    // Each draw is a statement of its own, because C++ leaves the order in which function
    // arguments are evaluated unspecified.
    const double saturation = rng.uniform_real(0.55, 0.9);
    const double value = rng.uniform_real(0.75, 1.0);
    const int alpha = draw_alpha(rng, translucent, 160, 220);
    // Needs at least one hue, which make_palette returns even for a level count of 0.
    const Rgba color = with_alpha(hsv_to_rgb(hues.front(), saturation, value), alpha);
    const std::int64_t topo = pick(rng, ANGULAR_SAFE_TOPOS);
    const double scale = rng.uniform_real(SCALE_MIN, ROOT_SCALE_MAX);

    LevelSpec level;
    level.count = 1;
    // These assignments continue the draw sequence, so their order matters as much as that of the
    // locals above.
    level.geometry = rng.choice(family.members);
    level.topo = topo;
    level.ratio = rng.uniform_real(0.1, 0.3);
    level.dist_mode = std::string(DIST_MODE_LINEAR);
    level.dist_step = 0.0;
    // The trunk takes one scale on all three axes; only the branch levels can be stretched.
    level.scale_x = level.scale_y = level.scale_z = scale;
    level.rotate_x = rng.uniform_real(0.0, 360.0);
    level.rotate_y = rng.uniform_real(0.0, 360.0);
    level.rotate_z = rng.uniform_real(0.0, 360.0);
    level.color_start = color;
    return level;
}

LevelSpec branch_level(Random& rng, const GeoFamily& family, double hue, bool translucent,
                       std::int64_t count, std::int64_t topo) {
    std::array<double, 3> scales{};
    const double base_scale = rng.uniform_real(SCALE_MIN, SCALE_MAX);
    scales.fill(base_scale);
    // About three levels in ten are stretched along one axis. A base of 0.8 with a stretch of 2.0
    // on axis 1 gives 0.8, 1.6, 0.8. The stretched axis may pass SCALE_MAX, reaching up to 1.3 x
    // 2.2 = 2.86.
    if (rng.uniform01() < 0.3) {
        const std::int64_t axis = pick(rng, AXES);
        const double stretch = rng.uniform_real(1.4, 2.2);
        for (std::size_t k = 0; k < scales.size(); ++k) {
            const double factor = static_cast<std::int64_t>(k) == axis ? stretch : 1.0;
            scales[k] = std::max(SCALE_MIN, base_scale * factor);
        }
    }
    const std::string_view mode = rng.uniform01() < 0.75 ? DIST_MODE_ANGULAR : DIST_MODE_LINEAR;
    // Drawn here but stored later as dist_tz; moving the draw down to its use would change every
    // design.
    const double spread = rng.uniform_real(1.4, 3.2);

    const double saturation = rng.uniform_real(0.55, 0.95);
    const double value = rng.uniform_real(0.7, 1.0);
    const int alpha = draw_alpha(rng, translucent, 140, 210);
    const Rgba start = with_alpha(hsv_to_rgb(hue, saturation, value), alpha);
    std::optional<Rgba> end;
    // About six levels in ten get a second colour; for the others color_end stays empty and no
    // further colour draws are made. The end hue lies within 0.12 of the start, so 0.95 can wrap
    // round to 0.07, and saturation and value are only ever lowered.
    if (rng.uniform01() < 0.6) {
        const double end_hue = wrap_unit(hue + rng.uniform_real(-0.12, 0.12));
        const double end_saturation = saturation * rng.uniform_real(0.7, 1.0);
        const double end_value = value * rng.uniform_real(0.6, 1.0);
        const int end_alpha = draw_alpha(rng, translucent, 120, 200);
        end = with_alpha(hsv_to_rgb(end_hue, end_saturation, end_value), end_alpha);
    }

    LevelSpec level;
    level.count = count;
    // Shape, ratio, distances and angles are drawn during these assignments, after the colours.
    level.geometry = rng.choice(family.members);
    level.topo = topo;
    level.ratio = rng.uniform_real(0.08, 0.35);
    level.dist_mode = std::string(mode);
    level.dist_step = rng.uniform_real(1.5, 3.0);
    level.dist_axis = pick(rng, AXES);
    level.dist_tilt = rng.uniform_real(-30.0, 30.0);
    level.dist_tz = spread;
    level.scale_x = scales[0];
    level.scale_y = scales[1];
    level.scale_z = scales[2];
    level.rotate_x = rng.uniform_real(-45.0, 45.0);
    level.rotate_y = rng.uniform_real(-45.0, 45.0);
    level.rotate_z = rng.uniform_real(-45.0, 45.0);
    level.color_start = start;
    level.color_end = end;
    return level;
}

}  // namespace

std::string_view generation_mode_text(GenerationMode mode) {
    // Every value other than Mutated reads as "random".
    return mode == GenerationMode::Mutated ? "mutated" : "random";
}

RandomDesign random_recipe(std::int64_t branch_levels, std::int64_t max_nodes, Random& rng,
                           std::string name) {
    // One branch level or fewer gives depth 0: no factors, and a recipe that is only a trunk.
    const std::int64_t depth = std::max<std::int64_t>(0, branch_levels - 1);
    std::vector<std::int64_t> factors = pick_level_counts(depth, max_nodes, rng);
    const GeoFamily& family = pick(rng, GEO_FAMILIES);
    const std::string_view scheme = pick(rng, PALETTE_SCHEMES);
    const std::vector<double> hues = make_palette(scheme, branch_levels, rng);
    // Decided once for the whole design, so its levels are either all translucent or all opaque.
    // The answer also changes how many draws follow, since an opaque alpha takes none.
    const bool translucent = rng.uniform01() < 0.3;

    GlyphRecipe recipe{.name = std::move(name), .levels = {}};
    recipe.levels.reserve(factors.size() + 1);
    recipe.levels.push_back(trunk_level(rng, family, hues, translucent));
    // Level 0 is the trunk, so factors[i - 1] is the count of level i: five branch levels give
    // four factors and i runs from 1 to 4.
    for (std::size_t i = 1; i <= factors.size(); ++i) {
        // The leaves place no children, so they keep their parent's topology instead of a draw.
        const std::int64_t topo =
            i == factors.size() ? recipe.levels[i - 1].topo : pick(rng, ANGULAR_SAFE_TOPOS);
        // With two or more branch levels there is one hue per level, so each level has its own
        // entry and the modulo only guards the index.
        const double hue = hues[i % hues.size()];
        recipe.levels.push_back(branch_level(rng, family, hue, translucent, factors[i - 1], topo));
    }

    // The factors are moved out only here, after the loop has read them, and hold the counts left
    // after trimming.
    DesignMetadata metadata{.generation_mode = GenerationMode::Random,
                            .parent_design_id = {},
                            .geometry_family = std::string(family.name),
                            .palette_scheme = std::string(scheme),
                            .translucent = translucent ? "True" : "False",
                            .level_counts = std::move(factors)};
    return {std::move(recipe), std::move(metadata)};
}

}  // namespace solvane
