#pragma once

#include <cstdint>
#include <string>

#include "core/glyphs/glyph_recipe.h"

namespace solvane {

// A count written with comma thousands separators ("1,000,000"), as limit messages show them.
[[nodiscard]] std::string grouped_count(std::int64_t count);

// Holds a recipe to what a template file may contain and what generation accepts: at most
// MAX_TEMPLATE_LEVELS levels, MAX_LEVEL_COUNT nodes per parent on every level and
// MAX_GENERATED_NODES nodes in all. Checked before anything is generated, so a recipe beyond
// them is refused at once instead of freezing whoever asked. Fails with an Error that says
// which limit was passed and by how much.
void check_recipe_limits(const GlyphRecipe& recipe);

}  // namespace solvane
