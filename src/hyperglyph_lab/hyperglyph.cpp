#include "hyperglyph_lab/hyperglyph.h"

#include "hyperglyph_lab/design_nodes.h"

namespace solvane {

Hyperglyph generate_hyperglyph(const HyperglyphSettings& settings) {
    Random rng(settings.seed);
    RandomDesign design = random_recipe(settings.branch_levels, settings.max_nodes, rng,
                                        "Hyperglyph_" + std::to_string(settings.seed));
    NodeList nodes = hyperglyph_nodes(design.recipe, settings.seed, settings.idle_motion);
    return {std::move(design.recipe), std::move(design.metadata), std::move(nodes)};
}

NodeList hyperglyph_nodes(const GlyphRecipe& recipe, std::uint64_t seed, bool idle_motion,
                          std::int64_t start_id, std::int64_t parent_id,
                          std::int64_t base_branch_level) {
    // Random placements (hand-edited recipes only) and idle motion each take a fresh generator
    // of their own, so neither shifts the other's draws.
    Random placement(seed);
    NodeList nodes = generate_nodes(recipe, placement, start_id, parent_id, base_branch_level);
    assign_color_index(nodes);
    if (idle_motion) {
        Random motion(seed);
        apply_idle_motion(nodes, motion);
    }
    return nodes;
}

}  // namespace solvane
