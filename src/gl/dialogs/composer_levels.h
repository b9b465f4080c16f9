#pragma once

#include <QString>
#include <cstddef>

#include "core/glyphs/glyph_recipe.h"

namespace solvane {

// The Composer's level list row: "Root  ×1  Sphere", "Level 2  ×6  Cube  ⌁" (a level with links
// to its parents); an unknown geometry shows as its number.
[[nodiscard]] QString level_row_text(const GlyphRecipe& recipe, std::size_t level);

// The level "+ Add Level" appends as level `index`: six small spheres, laid out in a line at
// the root and on a ring around their parents below it.
[[nodiscard]] LevelSpec added_level(std::size_t index);

// The geometry and topology names the Composer's lists show.
[[nodiscard]] QString geometry_name(std::int64_t geometry);
[[nodiscard]] QString topology_name(std::int64_t topo);

}  // namespace solvane
