// Recording a video of the 10,000-node scene at 1920 × 1080, against drawing its frames alone.
#include <benchmark/benchmark.h>

#include <QDir>
#include <filesystem>

#include "bench_app.h"
#include "core/export/video_encoder.h"
#include "gl/document/scene_document.h"
#include "gl/window/main_window.h"
#include "gl/window/video_recorder.h"

namespace solvane::bench {
namespace {

constexpr int WIDTH = 1920, HEIGHT = 1080;

enum class Work { Draw, Record };

// Each iteration turns the camera a degree, so that no frame repeats the one before it.
void record_frames(benchmark::State& state, Work work) {
    const SceneCopy scene(10000);
    const auto window = make_window();
    if (!open_or_skip(*window, scene.file(), state)) return;
    const std::filesystem::path target =
        std::filesystem::path(QDir::tempPath().toStdString()) / "solvane-record-bench.mp4";
    FrameRecorder recorder(window->document(), *window->viewport(), target,
                           VideoSettings{.width = WIDTH, .height = HEIGHT, .fps = 30.0});
    double azimuth = 0.0;
    for (auto _ : state) {
        azimuth += 1.0;
        if (work == Work::Record) {
            recorder.write(azimuth);
        } else {
            benchmark::DoNotOptimize(recorder.draw(azimuth));
        }
    }
    recorder.cancel();
}

// Draw, read back and convert a frame: what every frame of a video costs before encoding.
void BM_record_draw_frame_1080p_10k(benchmark::State& state) {
    record_frames(state, Work::Draw);
}
BENCHMARK(BM_record_draw_frame_1080p_10k)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same frame handed to ffmpeg as well (H.264, in its own process).
void BM_record_frame_1080p_10k(benchmark::State& state) {
    record_frames(state, Work::Record);
}
BENCHMARK(BM_record_frame_1080p_10k)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace solvane::bench
