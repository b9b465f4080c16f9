// Generating hyperglyph designs, alone and in batches written to disk.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "hyperglyph_lab/batch.h"
#include "hyperglyph_lab/hyperglyph.h"

namespace solvane {
namespace {

namespace fs = std::filesystem;

// One design under a 2,000-node budget, from its seed to nodes with colour indexes and motion.
void BM_hyperglyph_generate_2000(benchmark::State& state) {
    const HyperglyphSettings settings{.branch_levels = 5, .max_nodes = 2000, .seed = 42};
    std::size_t nodes = 0;
    for (auto _ : state) {
        const Hyperglyph design = generate_hyperglyph(settings);
        nodes = design.nodes.size();
        benchmark::DoNotOptimize(design.nodes.data());
    }
    state.counters["nodes"] = static_cast<double>(nodes);
}
BENCHMARK(BM_hyperglyph_generate_2000)->Unit(benchmark::kMillisecond);

// A batch of 100 designs of at most 500 nodes: node, tag and recipe files and the ratings rows,
// into a fresh folder each time.
void BM_hyperglyph_batch_100(benchmark::State& state) {
    const fs::path root = fs::temp_directory_path() / "solvane-bench-hyperglyph";
    std::int64_t run = 0;
    std::size_t nodes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(root);
        const fs::path out = root / ("round" + std::to_string(run++));
        state.ResumeTiming();
        const std::vector<RatingsRow> rows = generate_batch(
            {.branch_levels = 5, .max_nodes = 500, .count = 100, .output_folder = out, .seed = 1});
        state.PauseTiming();
        nodes = 0;
        for (const RatingsRow& row : rows) nodes += std::stoul(row.at("actual_node_count"));
        state.ResumeTiming();
    }
    fs::remove_all(root);
    state.counters["nodes"] = static_cast<double>(nodes);
}
BENCHMARK(BM_hyperglyph_batch_100)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace solvane
