// Whole-scene commands through the window on the shared 1,000,000-node scene, each up to its
// next frame on screen: the GUI time a user waits for, and the longest stall of the event loop
// in one more run. One timed run each, since a single frame of the scene takes seconds on the
// software rasteriser.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <unordered_set>

#include "bench_app.h"
#include "bench_data.h"
#include "core/files/csv_writer.h"
#include "gl/document/scene_document.h"
#include "gl/document/selection.h"
#include "gl/view/viewport.h"
#include "gl/window/file_commands.h"
#include "gl/window/main_window.h"
#include "gl/window/selection_commands.h"
#include "gl/window/visibility_commands.h"
#include "stall_probe.h"

namespace solvane::bench {
namespace {

constexpr int NODES = 1000000;

double ms_since(const QElapsedTimer& clock) {
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

// Opens the scene and draws its first full frame untimed; `prepare` then sets up each run and
// `command` is timed with the events it posts and the frame after it, reported apart.
void whole_scene_command(benchmark::State& state, const std::function<void(MainWindow&)>& prepare,
                         const std::function<void(MainWindow&)>& command) {
    const SceneCopy scene(NODES);
    const auto window = make_window();
    if (!open_or_skip(*window, scene.file(), state)) return;
    Viewport& view = *window->viewport();
    (void)view.grabFramebuffer();
    double command_ms = 0.0, frame_ms = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        prepare(*window);
        QCoreApplication::processEvents();
        (void)view.grabFramebuffer();
        state.ResumeTiming();
        QElapsedTimer clock;
        clock.start();
        command(*window);
        QCoreApplication::processEvents();
        command_ms = ms_since(clock);
        benchmark::DoNotOptimize(view.grabFramebuffer());
        frame_ms = ms_since(clock) - command_ms;
    }
    // Once more, untimed, with a probe ticking every 10 ms: the longest the event loop was held
    // by the command and its frame, as a user's next key would wait.
    prepare(*window);
    QCoreApplication::processEvents();
    (void)view.grabFramebuffer();
    state.counters["max_stall_ms"] = StallProbe::worst_stall_ms([&] {
        command(*window);
        QCoreApplication::processEvents();
        (void)view.grabFramebuffer();
    });
    state.counters["command_ms"] = command_ms;
    state.counters["frame_ms"] = frame_ms;
    state.counters["peak_MB"] = static_cast<double>(peak_rss_bytes()) / (1024.0 * 1024.0);
}

void nothing(MainWindow&) {}

void BM_select_all_1M(benchmark::State& state) {
    whole_scene_command(
        state, [](MainWindow& w) { w.units().selecting->_on_deselect_all(); },
        [](MainWindow& w) { w.units().selecting->_on_select_all(); });
}
BENCHMARK(BM_select_all_1M)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_deselect_1M(benchmark::State& state) {
    whole_scene_command(
        state, [](MainWindow& w) { w.units().selecting->_on_select_all(); },
        [](MainWindow& w) { w.units().selecting->_on_deselect_all(); });
}
BENCHMARK(BM_deselect_1M)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_hide_selected_1M(benchmark::State& state) {
    whole_scene_command(
        state, [](MainWindow& w) { w.units().selecting->_on_select_all(); },
        [](MainWindow& w) { w.units().visibility->_hide_selected(); });
}
BENCHMARK(BM_hide_selected_1M)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_invert_selection_1M(benchmark::State& state) {
    whole_scene_command(
        state, [](MainWindow& w) { w.units().selecting->_on_deselect_all(); },
        [](MainWindow& w) { w.units().selecting->_on_invert_selection(); });
}
BENCHMARK(BM_invert_selection_1M)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// Every node selected, x of the inspector's position raised by one as a typed value committed
// with Enter: every node moves through one document edit.
void BM_inspector_move_all_1M(benchmark::State& state) {
    QDoubleSpinBox* x = nullptr;
    whole_scene_command(
        state,
        [&x](MainWindow& w) {
            w.units().selecting->_on_select_all();
            x = w.findChild<QDoubleSpinBox*>("insp_pos_x");
        },
        [&x](MainWindow&) {
            x->setValue(x->value() + 1.0);
            emit x->editingFinished();
        });
}
BENCHMARK(BM_inspector_move_all_1M)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// File > Save of the scene; `write_ms` is the time the writers alone take for the same records
// into a file of their own (untimed, before the save), and `gui_ms` what the window adds.
void BM_save_1M(benchmark::State& state) {
    double save_ms = 0.0, write_ms = 0.0;
    const auto write_alone = [&write_ms](MainWindow& w) {
        const std::filesystem::path folder =
            std::filesystem::temp_directory_path() / "solvane_bench_save_1M";
        std::filesystem::create_directories(folder);
        QElapsedTimer clock;
        clock.start();
        save_node_csv(*w.document().shared_nodes(), folder / "written_node.csv");
        save_tag_csv(*w.document().shared_nodes(), folder / "written_tag.csv");
        write_ms = ms_since(clock);
        std::filesystem::remove_all(folder);
    };
    whole_scene_command(state, write_alone, [&save_ms](MainWindow& w) {
        QElapsedTimer clock;
        clock.start();
        w.units().files->_save_csv();
        save_ms = ms_since(clock);
    });
    state.counters["write_ms"] = write_ms;
    state.counters["gui_ms"] = save_ms - write_ms;
}
BENCHMARK(BM_save_1M)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_reload_1M(benchmark::State& state) {
    whole_scene_command(state, nothing,
                        [](MainWindow& w) { (void)w.units().files->_reload_current_csv(); });
}
BENCHMARK(BM_reload_1M)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// Down in the view on a selected parent of the 100,000-node scene: its first child selected, the
// inspector refilled and the outline on screen. Selecting the parent again is untimed.
void BM_key_down_walk_100k(benchmark::State& state) {
    const SceneCopy scene(100000);
    const auto window = make_window();
    if (!open_or_skip(*window, scene.file(), state)) return;
    Viewport& view = *window->viewport();
    std::unordered_set<std::int64_t> parents;
    for (const NodePtr& node : window->document().nodes()) parents.insert(node->parent_id);
    std::int64_t parent = 0;
    for (const NodePtr& node : window->document().nodes())
        if (node->type == NODE_TYPE_GLYPH && parents.contains(node->id)) {
            parent = node->id;
            break;
        }
    if (parent == 0) {
        state.SkipWithError("the scene has no parent glyph");
        return;
    }
    (void)view.grabFramebuffer();
    bool walked = true;
    for (auto _ : state) {
        state.PauseTiming();
        window->selection().select_one(parent);
        QCoreApplication::processEvents();
        (void)view.grabFramebuffer();
        state.ResumeTiming();
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
        QApplication::sendEvent(&view, &down);
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(view.grabFramebuffer());
        const NodePtr child = window->selection().single();
        walked = walked && child && child->parent_id == parent;
    }
    if (!walked) state.SkipWithError("Down did not select a child");
}
BENCHMARK(BM_key_down_walk_100k)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
}  // namespace solvane::bench
