// Bulk commands through the window on the shared 100,000-node scene: Select All Matching,
// Hide Selected and one geometry step.
#include <benchmark/benchmark.h>

#include <QComboBox>
#include <QCoreApplication>
#include <cstdint>
#include <vector>

#include "bench_app.h"
#include "core/editing/select_by.h"
#include "gl/document/scene_document.h"
#include "gl/document/selection.h"
#include "gl/window/attribute_cycle_commands.h"
#include "gl/window/main_window.h"
#include "gl/window/select_by_panel.h"
#include "gl/window/selection_commands.h"
#include "gl/window/visibility_commands.h"

namespace solvane::bench {
namespace {

// The first `count` glyphs of the scene, in list order.
std::vector<std::int64_t> first_glyphs(const MainWindow& window, std::size_t count) {
    std::vector<std::int64_t> ids;
    for (const NodePtr& node : window.document().nodes()) {
        if (ids.size() == count) break;
        if (is_bulk_selectable(node->type)) ids.push_back(node->id);
    }
    return ids;
}

bool select_or_skip(MainWindow& window, std::size_t count, benchmark::State& state) {
    window.selection().select(first_glyphs(window, count));
    if (window.selection().size() == count) return true;
    state.SkipWithError("the scene has too few glyphs");
    return false;
}

// From the command to the refilled inspector; deselecting in between is untimed.
void BM_select_by_100k(benchmark::State& state) {
    const SceneCopy scene;
    const auto window = make_window();
    if (!open_or_skip(*window, scene.file(), state)) return;
    SelectByPanel& panel = *window->units().select_by;
    panel.criterion_combo()->setCurrentText("Geometry");
    if (panel.value_combo()->count() == 0) {
        state.SkipWithError("no geometry to match");
        return;
    }
    std::size_t matched = 0;
    for (auto _ : state) {
        panel._on_select_by();
        state.PauseTiming();
        matched = window->selection().size();
        window->units().selecting->_on_deselect_all();
        state.ResumeTiming();
    }
    state.counters["matched"] = static_cast<double>(matched);
}
BENCHMARK(BM_select_by_100k)->Unit(benchmark::kMillisecond)->UseRealTime();

// Hide Selected on 50,000 nodes with the events it posts, up to where the next frame would
// start; showing them again is untimed.
void BM_hide_selected_50k(benchmark::State& state) {
    const SceneCopy scene;
    const auto window = make_window();
    if (!open_or_skip(*window, scene.file(), state)) return;
    if (!select_or_skip(*window, 50000, state)) return;
    for (auto _ : state) {
        window->units().visibility->_hide_selected();
        QCoreApplication::processEvents();
        state.PauseTiming();
        window->units().visibility->_show_selected();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_hide_selected_50k)->Unit(benchmark::kMillisecond)->UseRealTime();

// One O press on 10,000 selected nodes, with the events it posts.
void BM_cycle_geometry_10k(benchmark::State& state) {
    const SceneCopy scene;
    const auto window = make_window();
    if (!open_or_skip(*window, scene.file(), state)) return;
    if (!select_or_skip(*window, 10000, state)) return;
    for (auto _ : state) {
        window->units().cycling->_cycle_selected_geometry(1);
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_cycle_geometry_10k)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace solvane::bench
