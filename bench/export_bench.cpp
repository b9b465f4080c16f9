// Scene export and video encoding.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "bench_data.h"
#include "core/export/scene_export.h"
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

}  // namespace
}  // namespace solvane
