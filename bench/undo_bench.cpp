// Undo records on the shared 100,000-node scene: recording and undoing a move of every node, and
// undoing and redoing the deletion of 10,000 of them.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench_data.h"
#include "core/editing/scene_change.h"
#include "core/files/csv_reader.h"

namespace solvane::bench {
namespace {

// From the first snapshot to the list restored: what a drag of the whole scene and its undo
// cost, the recorder's comparison included.
void BM_change_revert_field_edit_100k(benchmark::State& state) {
    NodeList nodes = load_node_csv(scene_path(100000));
    std::size_t bytes = 0;
    for (auto _ : state) {
        EditRecorder recorder;
        for (std::size_t row = 0; row < nodes.size(); ++row) {
            recorder.before(nodes, row);
            nodes[row]->translate_x += 1.0;
        }
        const SceneChange change{.label = "Move", .steps = {recorder.finish(nodes)}};
        revert_change(nodes, change);
        bytes = change.memory_bytes();
    }
    state.counters["bytes_per_node"] =
        static_cast<double>(bytes) / static_cast<double>(nodes.size());
}
BENCHMARK(BM_change_revert_field_edit_100k)->Unit(benchmark::kMillisecond)->UseRealTime();

// Every tenth row, so that both passes run over the whole list from its first row: a harder
// case than a subtree, whose rows lie together.
void BM_change_revert_removal_10k(benchmark::State& state) {
    NodeList nodes = load_node_csv(scene_path(100000));
    std::vector<std::size_t> rows;
    for (std::size_t row = 0; row < nodes.size(); row += 10) rows.push_back(row);
    const SceneChange change{.label = "Delete", .steps = {removal_step(nodes, rows)}};
    apply_change(nodes, change);
    for (auto _ : state) {
        revert_change(nodes, change);
        apply_change(nodes, change);
    }
    state.counters["bytes_per_node"] =
        static_cast<double>(change.memory_bytes()) / static_cast<double>(rows.size());
}
BENCHMARK(BM_change_revert_removal_10k)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace solvane::bench
