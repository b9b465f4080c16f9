/*
 * Times turning glyph recipes into nodes, at a size given by the benchmark argument and at the
 * largest size, with one generator seeded alike for each run and carried on through its
 * iterations.
 */
#include <benchmark/benchmark.h>

#include "core/glyphs/glyph_recipe.h"

namespace solvane {
namespace {

// The largest glyph generation accepts: 1 + 999 + 999 * 1000 = 1,000,000 nodes.
GlyphRecipe largest_recipe() {
    GlyphRecipe recipe = default_recipe();
    recipe.levels[1].count = 999;
    LevelSpec leaves;
    leaves.count = 1000;
    recipe.levels.push_back(leaves);
    return recipe;
}

void BM_GenerateNodes(benchmark::State& state) {
    GlyphRecipe recipe = default_recipe();
    recipe.levels[1].count = state.range(0);
    // Replaces the whole recipe, so the zero count set just above never reaches generation.
    if (state.range(0) == 0) recipe = largest_recipe();
    Random rng(1);
    for (auto _ : state) {
        NodeList nodes = generate_nodes(recipe, rng);
        benchmark::DoNotOptimize(nodes.data());
    }
    state.counters["nodes"] = static_cast<double>(recipe_node_count(recipe));
    state.SetItemsProcessed(state.iterations() * recipe_node_count(recipe));
}
// 0 stands for the largest recipe (a million nodes).
BENCHMARK(BM_GenerateNodes)->Arg(2000)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace solvane
