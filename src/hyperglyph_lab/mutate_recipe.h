#pragma once

#include <cstdint>

#include "core/base/random.h"
#include "core/glyphs/glyph_recipe.h"

namespace solvane {

// A variant of `base` with the same number of levels: sizes, angles, spacing, counts and hues
// jittered by up to `jitter` (relative) or a few degrees, now and then another shape of the same
// family or another angular topology, then the branching trimmed to `max_nodes`. Draws come from
// `rng` level by level in one fixed order. The name gains " (variant)".
[[nodiscard]] GlyphRecipe mutate_recipe(const GlyphRecipe& base, Random& rng,
                                        std::int64_t max_nodes, double jitter = 0.2);

}  // namespace solvane
