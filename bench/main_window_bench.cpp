// The window's file commands on the shared 100,000-node scene.
#include <benchmark/benchmark.h>

#include <QStatusBar>
#include <filesystem>
#include <random>

#include "bench_data.h"
#include "bench_window.h"

namespace solvane::bench {
namespace {

// A copy of the shared scene in a private folder, so that stamped saves land beside it.
class SceneCopy {
  public:
    SceneCopy() {
        folder_ = std::filesystem::temp_directory_path() /
                  ("solvane-bench-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(folder_);
        file_ = folder_ / "scene_node.csv";
        std::filesystem::copy_file(scene_path(100000), file_);
    }
    ~SceneCopy() {
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }
    SceneCopy(const SceneCopy&) = delete;
    SceneCopy& operator=(const SceneCopy&) = delete;
    [[nodiscard]] QString file() const { return QString::fromStdString(file_.string()); }

  private:
    std::filesystem::path folder_;
    std::filesystem::path file_;
};

// From the command to the first frame of the new scene (a grab: the frame plus its readback).
void BM_open_100k(benchmark::State& state) {
    const SceneCopy scene;
    const auto window = make_window();
    for (auto _ : state) {
        if (!window->_load_csv_path(scene.file())) {
            state.SkipWithError(window->statusBar()->currentMessage().toStdString().c_str());
            break;
        }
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
    if (!window->_load_csv_path(scene.file())) {
        state.SkipWithError("the scene did not load");
        return;
    }
    for (auto _ : state) window->_save_csv();
    const std::string message = window->statusBar()->currentMessage().toStdString();
    if (!message.starts_with("Saved 100000 nodes")) state.SkipWithError(message.c_str());
}
BENCHMARK(BM_save_100k)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace solvane::bench
