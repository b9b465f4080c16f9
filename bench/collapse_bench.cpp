// Collapsing subtrees through the window on a 1,000,000-node tree: one root with ten children a
// node, so that collapsing the root's children hides all but a few nodes. Timed from the
// command to its next frame on screen, with the two reported apart.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdint>
#include <fstream>
#include <vector>

#include "bench_app.h"
#include "bench_data.h"
#include "gl/document/scene_document.h"
#include "gl/document/selection.h"
#include "gl/view/viewport.h"
#include "gl/window/collapse_commands.h"
#include "gl/window/main_window.h"

namespace solvane::bench {
namespace {

constexpr std::int64_t NODES = 1000000;
constexpr std::int64_t FAN_OUT = 10;
constexpr std::int64_t ROOT = 2;

// A World row (id 1), the root (id 2) and a complete tree below it, each child a little apart
// from its parent so that the frame draws a spread of glyphs rather than one pile.
void write_tree(const std::filesystem::path& file) {
    std::ofstream out(file, std::ios::binary);
    out << "id,type,parent_id,branch_level,translate_x,translate_y,translate_z,scale_x,scale_y,"
           "scale_z,color_r,color_g,color_b,color_a,geometry,topo,rotate_x,rotate_y,rotate_z,"
           "hide\r\n";
    out << "1,0,0,0,0,0,0,1,1,1,20,20,31,255,3,0,0,0,0,0\r\n";
    out << "2,5,0,0,0,0,0,1,1,1,200,200,200,255,3,0,0,0,0,0\r\n";
    std::vector<std::int64_t> level(NODES + 1, 0);
    for (std::int64_t id = ROOT + 1; id <= NODES; ++id) {
        const std::int64_t parent = (id - ROOT - 1) / FAN_OUT + ROOT;
        const std::int64_t index = (id - ROOT - 1) % FAN_OUT;
        level[id] = level[parent] + 1;
        out << id << ",5," << parent << ',' << level[id] << ',' << (index - 4.5) * 4.0 << ",0,"
            << 3.0 << ",0.6,0.6,0.6," << (index * 25) << ',' << (255 - index * 20) << ",120,255,"
            << (index % 2 == 0 ? 3 : 1) << ",0,0,0,0,0\r\n";
    }
}

double ms_since(const QElapsedTimer& clock) {
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

// Each run starts from the whole tree shown and drawn (untimed): the scene opens collapsed
// below level 3, so everything is expanded first.
void BM_collapse_selected_1M(benchmark::State& state) {
    const SceneCopy scene(write_tree);
    const auto window = make_window();
    if (!open_or_skip(*window, scene.file(), state)) return;
    Viewport& view = *window->viewport();
    std::vector<std::int64_t> children;
    for (std::int64_t id = ROOT + 1; id <= ROOT + FAN_OUT; ++id) children.push_back(id);
    double command_ms = 0.0, frame_ms = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        window->units().collapsing->_expand_all();
        window->selection().select(children);
        QCoreApplication::processEvents();
        (void)view.grabFramebuffer();
        state.ResumeTiming();
        QElapsedTimer clock;
        clock.start();
        window->units().collapsing->_collapse_selected();
        QCoreApplication::processEvents();
        command_ms = ms_since(clock);
        benchmark::DoNotOptimize(view.grabFramebuffer());
        frame_ms = ms_since(clock) - command_ms;
    }
    state.counters["command_ms"] = command_ms;
    state.counters["frame_ms"] = frame_ms;
    state.counters["hidden"] = static_cast<double>(window->document().collapsed().hidden_count());
    state.counters["peak_MB"] = static_cast<double>(peak_rss_bytes()) / (1024.0 * 1024.0);
}
BENCHMARK(BM_collapse_selected_1M)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
}  // namespace solvane::bench
