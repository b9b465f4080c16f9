// Loading and saving node files.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "bench_data.h"
#include "core/files/csv_reader.h"
#include "core/files/csv_writer.h"

namespace solvane {
namespace {

// Loading uses every core, so the figures are wall time.
void BM_load_node_csv(benchmark::State& state) {
    const auto path = bench::scene_path(100000);
    for (auto _ : state) benchmark::DoNotOptimize(load_node_csv(path));
}
BENCHMARK(BM_load_node_csv)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same file on the calling thread alone, to show what the other cores bring.
void BM_load_node_csv_one_piece(benchmark::State& state) {
    const auto path = bench::scene_path(100000);
    for (auto _ : state) benchmark::DoNotOptimize(load_node_csv(path, 1));
}
BENCHMARK(BM_load_node_csv_one_piece)->Unit(benchmark::kMillisecond)->UseRealTime();

std::filesystem::path saved_scene_path() {
    return bench::scene_path(100000).parent_path() / "saved_scene_100000.csv";
}

void BM_save_node_csv(benchmark::State& state) {
    const NodeList nodes = load_node_csv(bench::scene_path(100000));
    const auto out = saved_scene_path();
    for (auto _ : state) save_node_csv(nodes, out);
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(out));
}
BENCHMARK(BM_save_node_csv)->Unit(benchmark::kMillisecond);

// The same scene with three columns of the user's (text, whole numbers, reals), which a save
// writes after the others.
std::filesystem::path own_columns_scene_path() {
    const auto path = bench::scene_path(100000).parent_path() / "scene_100000_own_columns.csv";
    if (std::filesystem::exists(path)) return path;
    std::ifstream in(bench::scene_path(100000), std::ios::binary);
    std::ofstream out(path.string() + ".part", std::ios::binary);
    std::string line;
    for (std::size_t row = 0; std::getline(in, line); ++row) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (row == 0)
            out << line << ",path,bytes,share\n";
        else
            out << line << ",/data/file_" << row << ".txt," << row * 37 << ',' << row * 0.001
                << '\n';
    }
    out.close();
    std::filesystem::rename(path.string() + ".part", path);
    return path;
}

void BM_save_node_csv_own_columns(benchmark::State& state) {
    const NodeList nodes = load_node_csv(own_columns_scene_path());
    const auto out = saved_scene_path().parent_path() / "saved_scene_100000_own_columns.csv";
    for (auto _ : state) save_node_csv(nodes, out);
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(out));
}
BENCHMARK(BM_save_node_csv_own_columns)->Unit(benchmark::kMillisecond);

void BM_load_saved_node_csv(benchmark::State& state) {
    const auto saved = saved_scene_path();
    if (!std::filesystem::exists(saved))
        save_node_csv(load_node_csv(bench::scene_path(100000)), saved);
    for (auto _ : state) benchmark::DoNotOptimize(load_node_csv(saved));
}
BENCHMARK(BM_load_saved_node_csv)->Unit(benchmark::kMillisecond);

void BM_load_node_csv_1M(benchmark::State& state) {
    const auto path = bench::scene_path(1000000);
    for (auto _ : state) benchmark::DoNotOptimize(load_node_csv(path));
    // Peak resident memory of the process: the loaded scene plus the file text while reading.
    state.counters["peak_rss_MB"] = static_cast<double>(bench::peak_rss_bytes()) / (1 << 20);
}
BENCHMARK(BM_load_node_csv_1M)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
}  // namespace solvane
