// The window's file commands on the shared 100,000-node scene.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QStatusBar>

#include "bench_app.h"
#include "gl/view/viewport.h"
#include "gl/window/file_commands.h"
#include "gl/window/main_window.h"

namespace solvane::bench {
namespace {

// From the command to the first frame of the new scene (a grab: the frame plus its readback).
void BM_open_100k(benchmark::State& state) {
    const SceneCopy scene;
    const auto window = make_window();
    for (auto _ : state) {
        if (!open_or_skip(*window, scene.file(), state)) break;
        benchmark::DoNotOptimize(window->viewport()->grabFramebuffer());
        // What the event loop does after the frame (the previous scene is let go), untimed.
        state.PauseTiming();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_open_100k)->Unit(benchmark::kMillisecond)->UseRealTime();

// Save of the node and tag files (the stamped pair after the first).
void BM_save_100k(benchmark::State& state) {
    const SceneCopy scene;
    const auto window = make_window();
    if (!open_or_skip(*window, scene.file(), state)) return;
    for (auto _ : state) window->units().files->_save_csv();
    const std::string message = window->statusBar()->currentMessage().toStdString();
    if (!message.starts_with("Saved 100000 nodes")) state.SkipWithError(message.c_str());
}
BENCHMARK(BM_save_100k)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace solvane::bench
