// Scene export and video encoding.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "bench_data.h"
#include "core/export/scene_export.h"
#include "core/export/video_encoder.h"
#include "core/files/csv_reader.h"
#include "core/spatial/scene.h"

namespace solvane {
namespace {

// The whole export of the shared 100k scene (collect, instance, write), with the file's size:
// instancing keeps it to nodes and materials rather than a copy of the vertices per glyph.
void BM_export_glb_100k(benchmark::State& state) {
    Scene scene(std::make_shared<NodeList>(load_node_csv(bench::scene_path(100000))));
    (void)scene.draw_data();
    const auto out = bench::scene_path(100000).parent_path() / "export_100000.glb";
    for (auto _ : state) benchmark::DoNotOptimize(export_scene(scene, out));
    const auto bytes = static_cast<double>(std::filesystem::file_size(out));
    state.counters["bytes"] = bytes;
    state.counters["MB"] = bytes / 1e6;
    std::filesystem::remove(out);
}
BENCHMARK(BM_export_glb_100k)->Unit(benchmark::kMillisecond)->UseRealTime();

// Feeding 1920 x 1080 RGBA frames to ffmpeg (H.264, the default mp4 settings): the cost a
// recorded frame adds to rendering it, with the encoder's back-pressure included. Frames are
// smooth gradients that move, like a rendered scene rather than noise.
void BM_encode_frame_1080p(benchmark::State& state) {
    if (!find_on_path("ffmpeg")) {
        state.SkipWithError("ffmpeg is not installed");
        return;
    }
    constexpr int W = 1920, H = 1080;
    std::vector<std::vector<std::uint8_t>> frames(8, std::vector<std::uint8_t>(W * H * 4));
    for (std::size_t f = 0; f < frames.size(); ++f)
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                std::uint8_t* p = &frames[f][(static_cast<std::size_t>(y) * W + x) * 4];
                p[0] = static_cast<std::uint8_t>((x + 8 * f) / 8);
                p[1] = static_cast<std::uint8_t>(y / 5);
                p[2] = static_cast<std::uint8_t>((x + y) / 12 + 20 * f);
                p[3] = 255;
            }
    const auto out = bench::scene_path(100000).parent_path() / "encode_1080p.mp4";
    VideoEncoder encoder(out, {.width = W, .height = H, .fps = 30});
    std::size_t i = 0;
    for (auto _ : state) encoder.write_frame(frames[i++ % frames.size()]);
    encoder.finish();
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    std::filesystem::remove(out);
}
BENCHMARK(BM_encode_frame_1080p)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(300);

}  // namespace
}  // namespace solvane
