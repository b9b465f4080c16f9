// The Glyph Composer's preview: one regeneration of a 5,000-node recipe, to its first frame.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <filesystem>
#include <random>
#include <string>

#include "bench_app.h"
#include "core/glyphs/glyph_recipe.h"
#include "gl/dialogs/glyph_composer_dialog.h"
#include "gl/view/viewport.h"
#include "gl/window/glyph_tools.h"
#include "gl/window/main_window.h"

namespace solvane::bench {
namespace {

// Eight roots in a row, 24 children on a ring around each and 25 on a ring around every child:
// 8 + 192 + 4,800 = 5,000 nodes.
GlyphRecipe recipe_5000() {
    GlyphRecipe recipe = default_recipe();
    recipe.name = "Composer 5000";
    recipe.levels[0].count = 8;
    recipe.levels[1].count = 24;
    recipe.levels[1].topo = TOPO_SPHERE;
    LevelSpec leaves;
    leaves.count = 25;
    leaves.geometry = GEO_CUBE;
    leaves.topo = TOPO_NONE;
    leaves.scale_x = leaves.scale_y = leaves.scale_z = 0.2;
    recipe.levels.push_back(leaves);
    return recipe;
}

void BM_composer_preview_5000(benchmark::State& state) {
    const auto window = make_window();
    const auto composer = window->units().glyph_tools->make_composer();
    const GlyphRecipe recipe = recipe_5000();
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() /
        ("solvane-bench-composer-" + std::to_string(std::random_device{}()) + ".json");
    save_recipe(recipe, file);
    // The preview at the size the dialog gives it, its GL context made before timing.
    composer->preview()->resize(860, 280);
    (void)composer->preview()->grabFramebuffer();
    const bool loaded = composer->_load_template_from(file);
    std::filesystem::remove(file);
    if (!loaded || recipe_node_count(composer->recipe()) != 5000) {
        state.SkipWithError("the 5,000-node template did not load");
        return;
    }
    for (auto _ : state) {
        composer->_do_preview();
        benchmark::DoNotOptimize(composer->preview()->grabFramebuffer());
        state.PauseTiming();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["nodes"] = static_cast<double>(composer->preview()->nodes().size());
    // What the last frame drew: the glyph is in view, not culled away.
    state.counters["drawn"] = static_cast<double>(composer->preview()->frame_stats().last_drawn);
}
BENCHMARK(BM_composer_preview_5000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace solvane::bench
