/*
 * Breeds a variant from an existing recipe by copying its levels and jittering each one with draws
 * from a shared generator. LevelMutator changes a level on its own, without regard to the node
 * budget; mutate_recipe then trims the branching of all levels together. The order of the draws
 * decides what a seed yields, so moving a statement that draws changes the variants.
 */
#include "hyperglyph_lab/mutate_recipe.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "core/base/numeric.h"
#include "hyperglyph_lab/hsv_color.h"
#include "hyperglyph_lab/hyperglyph_tables.h"
#include "hyperglyph_lab/level_counts.h"

namespace solvane {

namespace {

// Floor modulo: the result lies in [0, 360) for either sign.
double wrap_degrees(double degrees) {
    // fmod keeps the sign, so -10 becomes 350. A tiny negative value would round up to exactly 360
    // when shifted, so it becomes 0.
    const double wrapped = std::fmod(degrees, 360.0);
    if (wrapped < 0.0) return wrapped + 360.0 >= 360.0 ? 0.0 : wrapped + 360.0;
    return wrapped;
}

// A shape can belong to several families and the first in table order wins: GEO_CONE counts as
// "round", though "spiky" and "mixed" hold it too. Null means that no family has the shape.
const GeoFamily* first_family_with(std::int64_t geometry) {
    for (const GeoFamily& family : GEO_FAMILIES) {
        if (std::find(family.members.begin(), family.members.end(), geometry) !=
            family.members.end())
            return &family;
    }
    return nullptr;
}

bool is_angular_safe(std::int64_t topo) {
    return std::find(ANGULAR_SAFE_TOPOS.begin(), ANGULAR_SAFE_TOPOS.end(), topo) !=
           ANGULAR_SAFE_TOPOS.end();
}

// Alpha passes through unchanged. A grey has zero saturation and stays grey, but still uses up its
// draw.
Rgba shift_hue(const Rgba& color, Random& rng) {
    const Hsv hsv = rgb_to_hsv(color.r, color.g, color.b);
    const Rgb shifted = hsv_to_rgb(wrap_unit(hsv.h + rng.uniform_real(-0.04, 0.04)), hsv.s, hsv.v);
    return {shifted.r, shifted.g, shifted.b, color.a};
}

class LevelMutator {
  public:
    LevelMutator(Random& rng, double jitter) : rng_(rng), jitter_(jitter) {}

    void operator()(LevelSpec& level) const {
        // The floors stop sizes from dwindling over repeated mutation; there is no matching upper
        // limit. At jitter 0.2 a scale of 0.5 lands in 0.4..0.6, and anything below 0.5 returns to
        // 0.5.
        level.ratio = std::max(0.02, jittered(level.ratio));
        level.scale_x = std::max(SCALE_MIN, jittered(level.scale_x));
        level.scale_y = std::max(SCALE_MIN, jittered(level.scale_y));
        level.scale_z = std::max(SCALE_MIN, jittered(level.scale_z));

        level.rotate_x = wrap_degrees(level.rotate_x + rng_.uniform_real(-20.0, 20.0));
        level.rotate_y = wrap_degrees(level.rotate_y + rng_.uniform_real(-20.0, 20.0));
        level.rotate_z = wrap_degrees(level.rotate_z + rng_.uniform_real(-20.0, 20.0));

        // Scaling zero leaves zero, so an unset distance stays unset and takes no draw.
        if (level.dist_step != 0.0) level.dist_step = jittered(level.dist_step);
        level.dist_tilt += rng_.uniform_real(-10.0, 10.0);
        if (level.dist_tz != 0.0) level.dist_tz = jittered(level.dist_tz);

        level.count = level.count > 1 ? jittered_count(level.count) : 1;

        // The chance is drawn for every level, but the choice only on a hit with a known family.
        // It may pick the same shape again.
        if (rng_.uniform01() < 0.15) {
            if (const GeoFamily* family = first_family_with(level.geometry))
                level.geometry = rng_.choice(family->members);
        }
        // A topology outside the angular table is kept even when the chance hits.
        if (rng_.uniform01() < 0.1 && is_angular_safe(level.topo))
            level.topo = rng_.choice(std::span<const std::int64_t>(ANGULAR_SAFE_TOPOS));

        level.color_start = shift_hue(level.color_start, rng_);
        if (level.color_end) level.color_end = shift_hue(*level.color_end, rng_);
    }

  private:
    double jittered(double value) const {
        return value * rng_.uniform_real(1.0 - jitter_, 1.0 + jitter_);
    }

    std::int64_t jittered_count(std::int64_t count) const {
        // Rounding hides small changes: at jitter 0.2 a count of 2 lands in 1.6..2.4 and stays 2,
        // while 3 lands in 2.4..3.6 and can become 2 or 4.
        const double value = std::nearbyint(jittered(static_cast<double>(count)));
        // A wild jitter from outside the usual range must not overflow the conversion.
        return std::max<std::int64_t>(1, checked_int64(value).value_or(1));
    }

    Random& rng_;
    double jitter_;
};

}  // namespace

GlyphRecipe mutate_recipe(const GlyphRecipe& base, Random& rng, std::int64_t max_nodes,
                          double jitter) {
    GlyphRecipe variant{.name = base.name + " (variant)", .levels = base.levels};
    const LevelMutator mutate(rng, jitter);
    for (LevelSpec& level : variant.levels) mutate(level);

    if (variant.levels.size() > 1) {
        std::vector<std::int64_t> factors;
        factors.reserve(variant.levels.size() - 1);
        // Level 0 is left out because tree_size already counts one trunk node, so factors[i - 1]
        // belongs to level i.
        for (std::size_t i = 1; i < variant.levels.size(); ++i)
            factors.push_back(variant.levels[i].count);
        trim_to_budget(factors, max_nodes);
        for (std::size_t i = 1; i < variant.levels.size(); ++i)
            variant.levels[i].count = factors[i - 1];
    }
    return variant;
}

}  // namespace solvane
