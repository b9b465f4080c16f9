#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/random.h"
#include "core/glyphs/glyph_recipe.h"

namespace solvane {

enum class GenerationMode { Random, Mutated };

// "random" or "mutated", as the ratings file writes it.
[[nodiscard]] std::string_view generation_mode_text(GenerationMode mode);

// What a design is made of, as logged beside it in the ratings file.
struct DesignMetadata {
    GenerationMode generation_mode = GenerationMode::Random;
    std::string parent_design_id{};  // the rated design a mutation came from
    std::string geometry_family{};
    std::string palette_scheme{};
    // "True" or "False"; a mutation carries its source row's text, whatever it holds.
    std::string translucent{};
    std::vector<std::int64_t> level_counts{};  // branching factors of levels 1..
};

struct RandomDesign {
    GlyphRecipe recipe;
    DesignMetadata metadata;
};

// A trunk and `branch_levels` - 1 levels of branching children within about `max_nodes` nodes,
// every shape, colour and placement drawn from `rng` in one fixed order, so that a generator
// seeded alike always yields the same design.
[[nodiscard]] RandomDesign random_recipe(std::int64_t branch_levels, std::int64_t max_nodes,
                                         Random& rng, std::string name = "Hyperglyph");

}  // namespace solvane
