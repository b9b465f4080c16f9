#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench_data.h"
#include "data_import/import_data.h"

namespace {

namespace fs = std::filesystem;

// A 1,000,000-row id,parent,value table: a tree of fan-out 8 (seven levels) with a real value
// per row, made once into the benchmark data folder.
fs::path table_1m() {
    const char* env = std::getenv("SOLVANE_BENCH_DATA");
    const fs::path folder =
        env != nullptr && *env != '\0' ? fs::path(env) : fs::path(SOLVANE_DEFAULT_BENCH_DATA);
    fs::create_directories(folder);
    const fs::path path = folder / "import_table_1m.csv";
    if (fs::exists(path)) return path;
    const fs::path partial = path.string() + ".part";
    {
        std::ofstream out(partial, std::ios::binary);
        std::string text = "id,parent,value\n1,,0.5\n";
        for (int id = 2; id <= 1'000'000; ++id) {
            text += std::to_string(id);
            text += ',';
            text += std::to_string((id - 2) / 8 + 1);
            text += ',';
            text += std::to_string(static_cast<double>(std::int64_t{id} * 7919 % 10007) / 100.0);
            text += '\n';
        }
        out << text;
    }
    fs::rename(partial, path);
    return path;
}

// Read, made into a scene and laid out as a tree: what `solvane-import TABLE` does before it
// writes the file.
void BM_import_table_1M(benchmark::State& state) {
    solvane::ImportOptions options;
    options.input = table_1m();
    const long before = solvane::bench::resident_bytes();
    std::size_t nodes = 0;
    for (auto _ : state) {
        const solvane::ImportResult result = solvane::import_data(options);
        nodes = result.nodes.size();
        benchmark::DoNotOptimize(result.nodes.data());
    }
    state.counters["nodes"] = static_cast<double>(nodes);
    state.counters["peak_rss_MB"] =
        static_cast<double>(solvane::bench::peak_rss_bytes()) / (1 << 20);
    state.counters["added_peak_MB"] =
        static_cast<double>(solvane::bench::peak_rss_bytes() - before) / (1 << 20);
}
BENCHMARK(BM_import_table_1M)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
