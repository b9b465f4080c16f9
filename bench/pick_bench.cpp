// Colour-ID picks on the shared 100,000-node scene in a 1280 × 800 view framed as after loading:
// a click and a 200 × 200 rubber band in the middle with the pick pass culled to the pixels read,
// and the same band drawn in full. Needs a display (scripts/bench runs under Xvfb when there is
// none).

#include <benchmark/benchmark.h>

#include "bench_view.h"

namespace solvane::bench {
namespace {

constexpr int BAND_HALF = 100;

void BM_pick_click_100k(benchmark::State& state) {
    BenchViewport view;
    view.load(100000);
    view.frame();
    bool hit = false;
    for (auto _ : state) {
        const NodePtr node = view._pick_node(VIEW_WIDTH / 2.0, VIEW_HEIGHT / 2.0);
        hit = node != nullptr;
        benchmark::DoNotOptimize(node);
    }
    state.counters["hit"] = hit;
    state.counters["drawn"] = static_cast<double>(view.frame_stats().last_pick_drawn);
}
BENCHMARK(BM_pick_click_100k)->Unit(benchmark::kMillisecond)->UseRealTime();

void pick_band(benchmark::State& state, bool culling) {
    BenchViewport view;
    view.load(100000);
    view.frame();
    view.set_setting(&ViewSettings::pick_culling, culling);
    const double cx = VIEW_WIDTH / 2.0, cy = VIEW_HEIGHT / 2.0;
    std::size_t found = 0;
    for (auto _ : state) {
        const QSet<qint64> ids = view._pick_nodes_in_rect(cx - BAND_HALF, cy - BAND_HALF,
                                                          cx + BAND_HALF, cy + BAND_HALF);
        found = static_cast<std::size_t>(ids.size());
        benchmark::DoNotOptimize(found);
    }
    state.counters["ids"] = static_cast<double>(found);
    state.counters["drawn"] = static_cast<double>(view.frame_stats().last_pick_drawn);
}

void BM_pick_rect_100k(benchmark::State& state) {
    pick_band(state, true);
}
BENCHMARK(BM_pick_rect_100k)->Unit(benchmark::kMillisecond)->UseRealTime();

// The unculled pass: what every pick would cost without culling.
void BM_pick_full_100k(benchmark::State& state) {
    pick_band(state, false);
}
BENCHMARK(BM_pick_full_100k)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace solvane::bench
