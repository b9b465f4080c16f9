#pragma once

#include <cstdint>
#include <string>

#include "core/glyphs/glyph_recipe.h"
#include "core/records/node.h"
#include "hyperglyph_lab/hyperglyph_tables.h"
#include "hyperglyph_lab/random_recipe.h"

namespace solvane {

// One design, as the generator dialog asks for it.
struct HyperglyphSettings {
    std::int64_t branch_levels = 5;  // trunk included
    std::int64_t max_nodes = 500;    // a cap, not a target
    std::uint64_t seed = DETERMINISTIC_SEED;
    bool idle_motion = true;
};

struct Hyperglyph {
    GlyphRecipe recipe;  // named "Hyperglyph_{seed}"
    DesignMetadata metadata;
    NodeList nodes;  // ids from 1 under no parent, colour indexes set
};

// The design a seed gives: the random recipe drawn from a generator seeded with it, expanded into
// nodes. The same settings always give the same recipe and nodes.
[[nodiscard]] Hyperglyph generate_hyperglyph(const HyperglyphSettings& settings);

// The nodes of a design's recipe placed under `parent_id` (ids from `start_id`, branch levels
// from `base_branch_level`), with colour indexes and, when `idle_motion` is on, idle motion
// drawn from a fresh generator seeded with `seed`: a design inserted at the top level spins
// exactly as it did when generated. Fails like generate_nodes.
[[nodiscard]] NodeList hyperglyph_nodes(const GlyphRecipe& recipe, std::uint64_t seed,
                                        bool idle_motion, std::int64_t start_id = 1,
                                        std::int64_t parent_id = 0,
                                        std::int64_t base_branch_level = 0);

}  // namespace solvane
