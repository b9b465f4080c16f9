/*
 * Exercises the whole path from settings to design: a seed draws a recipe, the recipe is expanded
 * into nodes, and the nodes get colour indexes and idle motion. Determinism is judged on the bytes
 * of the saved CSV and JSON files as well as on the objects in memory. Other tests rebuild the
 * design from its separate steps, or place it under an existing parent, and compare node by node.
 */
#include "hyperglyph_lab/hyperglyph.h"

#include <gtest/gtest.h>

#include "core/files/csv_writer.h"
#include "hyperglyph_lab/design_nodes.h"
#include "support/temp_dir.h"

namespace solvane {
namespace {

namespace fs = std::filesystem;

struct DesignFiles {
    std::string node, tag, recipe;
};

// The bytes a design writes: its node and tag CSV and its recipe.
DesignFiles written(const GlyphRecipe& recipe, const NodeList& nodes, const test::TempDir& dir,
                    const std::string& stem) {
    // The stem keeps designs apart in the shared directory. Writing again with the same stem
    // targets the same three paths, so the contents are read back before returning.
    save_node_csv(nodes, dir / (stem + "_hl_node.csv"));
    save_tag_csv(nodes, dir / (stem + "_hl_tag.csv"));
    save_recipe(recipe, dir / (stem + "_recipe.json"));
    return {test::read_file(dir / (stem + "_hl_node.csv")),
            test::read_file(dir / (stem + "_hl_tag.csv")),
            test::read_file(dir / (stem + "_recipe.json"))};
}

TEST(Hyperglyph, SameSettingsWriteByteIdenticalFiles) {
    test::TempDir dir;
    // The seeds include 0 and 2147483647, the largest signed 32-bit value.
    for (std::uint64_t seed : {0u, 42u, 2147483647u}) {
        SCOPED_TRACE(seed);
        const HyperglyphSettings settings{.branch_levels = 4, .max_nodes = 300, .seed = seed};
        const Hyperglyph first = generate_hyperglyph(settings);
        const Hyperglyph second = generate_hyperglyph(settings);
        EXPECT_EQ(first.recipe, second.recipe);
        const DesignFiles a = written(first.recipe, first.nodes, dir, "a");
        const DesignFiles b = written(second.recipe, second.nodes, dir, "b");
        EXPECT_EQ(a.node, b.node);
        EXPECT_EQ(a.tag, b.tag);
        EXPECT_EQ(a.recipe, b.recipe);
        // Two empty files would also be equal, so the size check makes sure there was something to
        // compare.
        EXPECT_GT(a.node.size(), 1000u);
    }
}

TEST(Hyperglyph, ShiftedDrawsChangeTheFiles) {
    test::TempDir dir;
    const HyperglyphSettings settings{.branch_levels = 4, .max_nodes = 300, .seed = 42};
    const Hyperglyph design = generate_hyperglyph(settings);
    const DesignFiles bound = written(design.recipe, design.nodes, dir, "bound");

    // The same seed with one draw taken out of turn first: every later draw lands elsewhere.
    Random shifted(42);
    (void)shifted.uniform01();
    // The original name is passed in, so a different name cannot be what makes the recipe files
    // differ.
    RandomDesign moved = random_recipe(4, 300, shifted, design.recipe.name);
    // The motion seed stays 42 as in the bound design, which leaves the recipe as the source of
    // any difference in the nodes.
    const NodeList moved_nodes = hyperglyph_nodes(moved.recipe, 42, true);
    const DesignFiles other = written(moved.recipe, moved_nodes, dir, "shifted");
    EXPECT_NE(other.recipe, bound.recipe);
    EXPECT_NE(other.node, bound.node);

    const Hyperglyph next_seed =
        generate_hyperglyph({.branch_levels = 4, .max_nodes = 300, .seed = 43});
    EXPECT_NE(written(next_seed.recipe, next_seed.nodes, dir, "next").node, bound.node);
}

TEST(Hyperglyph, DesignIsTheSeededRecipeWithIndexesAndFreshIdleMotion) {
    const Hyperglyph design = generate_hyperglyph({.branch_levels = 3, .max_nodes = 60, .seed = 9});
    Random rng(9);
    // The recipe takes its draws from a generator seeded with 9, and its default name carries the
    // seed.
    const RandomDesign expected = random_recipe(3, 60, rng, "Hyperglyph_9");
    EXPECT_EQ(design.recipe, expected.recipe);
    EXPECT_EQ(design.metadata.geometry_family, expected.metadata.geometry_family);

    NodeList nodes = generate_nodes(expected.recipe);
    assign_color_index(nodes);
    Random motion(9);  // fresh, not the recipe's generator, which has moved on
    apply_idle_motion(nodes, motion);
    // The sizes must match before the loop, which indexes both lists with the same counter.
    ASSERT_EQ(design.nodes.size(), nodes.size());
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        SCOPED_TRACE(i);
        // Ids start at 1 and follow list order, so the node at index 0 has id 1.
        EXPECT_EQ(design.nodes[i]->id, static_cast<std::int64_t>(i) + 1);
        EXPECT_EQ(*design.nodes[i], *nodes[i]);
    }

    const Hyperglyph still =
        generate_hyperglyph({.branch_levels = 3, .max_nodes = 60, .seed = 9, .idle_motion = false});
    // Without idle motion the rates stay 0, which shows that the spin comes from that pass and not
    // from node generation.
    for (const NodePtr& node : still.nodes) {
        EXPECT_EQ(node->rotate_rate_x, 0.0);
        EXPECT_EQ(node->rotate_rate_y, 0.0);
        EXPECT_EQ(node->rotate_rate_z, 0.0);
    }
}

TEST(Hyperglyph, InsertedUnderAParentTheLevelsAndIndexesContinue) {
    const Hyperglyph design = generate_hyperglyph({.branch_levels = 3, .max_nodes = 40, .seed = 5});
    const NodeList top = hyperglyph_nodes(design.recipe, 5, true);
    // The last three arguments are the first id, the parent id and the branch level at which the
    // trunk is placed.
    const NodeList inserted = hyperglyph_nodes(design.recipe, 5, true, 101, 77, 2);
    ASSERT_EQ(top.size(), design.nodes.size());
    ASSERT_EQ(inserted.size(), top.size());
    // Leaving those arguments out must give the same nodes as the full generator, so both routes
    // share one result.
    for (std::size_t i = 0; i < top.size(); ++i) EXPECT_EQ(*top[i], *design.nodes[i]);

    EXPECT_EQ(inserted.front()->id, 101);
    EXPECT_EQ(inserted.front()->parent_id, 77);
    EXPECT_EQ(inserted.front()->branch_level, 2);
    // The colour index follows the absolute level, 2 + 1 = 3, not the depth inside the inserted
    // design.
    EXPECT_EQ(inserted.front()->color_index, 3);
    // Off the top level the trunk spins too, so the motion is no longer the preview's.
    const NodePtr& trunk = inserted.front();
    // One axis turns and the other two stay 0, so the sum is non-zero whichever axis was drawn.
    EXPECT_NE(trunk->rotate_rate_x + trunk->rotate_rate_y + trunk->rotate_rate_z, 0.0);
}

}  // namespace
}  // namespace solvane
