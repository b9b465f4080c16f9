// The spatial engine on the shared synthetic scenes: full transform computation, draw-data
// baking, the animation fast path, the child placement ratio and selection export planning. Work is
// spread over the machine's threads where it pays, so times are wall-clock and CPU is that of the
// whole process.
#include <benchmark/benchmark.h>

#include <map>
#include <unordered_set>

#include "bench_data.h"
#include "core/editing/selection_export.h"
#include "core/files/csv_reader.h"
#include "core/spatial/scene.h"
#include "core/spatial/world_transforms.h"

namespace solvane {
namespace {

constexpr double BASE_SCALE = 1.0;
constexpr int SCENE_100K = 100000;
constexpr int SCENE_1M = 1000000;

const NodeList& shared_scene(int nodes) {
    static std::map<int, NodeList> scenes;
    auto [it, fresh] = scenes.try_emplace(nodes);
    if (fresh) it->second = load_node_csv(bench::scene_path(nodes));
    return it->second;
}

Scene shared_scene_view(int nodes) {
    return Scene(std::make_shared<NodeList>(shared_scene(nodes)), BASE_SCALE);
}

// About `count` rows for animation, closed under descendants: whole subtrees of nodes taken at
// even spacing through the list, as channel playback animates them.
std::vector<std::size_t> animated_rows(Scene& scene, std::size_t count) {
    const SceneTransforms& t = scene.transforms();
    const std::size_t n = t.size();
    std::vector<std::vector<std::size_t>> children(n);
    for (std::size_t row = 0; row < n; ++row)
        if (t.eff_parent[row] >= 0) children[t.eff_parent[row]].push_back(row);
    std::vector<bool> taken(n, false);
    std::vector<std::size_t> rows;
    const std::size_t stride = n / count * 4 + 1;
    for (std::size_t start = n / 2; rows.size() < count; start = (start + stride) % n) {
        if (taken[start] || t.depth[start] == 0) continue;
        std::vector<std::size_t> subtree{start};
        for (std::size_t i = 0; i < subtree.size(); ++i)
            for (std::size_t child : children[subtree[i]]) subtree.push_back(child);
        if (rows.size() + subtree.size() > count) continue;
        for (std::size_t row : subtree) taken[row] = true;
        rows.insert(rows.end(), subtree.begin(), subtree.end());
    }
    return rows;
}

void compute_world_transforms_of(benchmark::State& state, int scene_nodes) {
    const NodeList& nodes = shared_scene(scene_nodes);
    for (auto _ : state) benchmark::DoNotOptimize(compute_world_transforms(nodes, BASE_SCALE));
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(nodes.size()));

    // What a scene holds for its nodes once drawn: transforms plus draw data.
    Scene scene = shared_scene_view(scene_nodes);
    const std::size_t bytes = scene.transforms().memory_bytes() + scene.draw_data().memory_bytes();
    state.counters["state_bytes_per_node"] =
        static_cast<double>(bytes) / static_cast<double>(nodes.size());
}

void BM_compute_world_transforms(benchmark::State& state) {
    compute_world_transforms_of(state, SCENE_100K);
}
BENCHMARK(BM_compute_world_transforms)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

void BM_compute_world_transforms_1M(benchmark::State& state) {
    compute_world_transforms_of(state, SCENE_1M);
}
BENCHMARK(BM_compute_world_transforms_1M)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

// Every node's draw matrix and radius from computed transforms.
void BM_bake_draw_data(benchmark::State& state) {
    const NodeList& nodes = shared_scene(SCENE_100K);
    const SceneTransforms transforms = compute_world_transforms(nodes, BASE_SCALE);
    DrawArrays draw_data;
    for (auto _ : state) {
        // A fresh bake each time, into storage reused as the scene reuses it.
        draw_data.matrix.clear();
        draw_data.radius.clear();
        bake_draw_data(nodes, transforms, BASE_SCALE, NO_SCALE_FLOOR, draw_data);
        benchmark::DoNotOptimize(draw_data.matrix.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(nodes.size()));
}
BENCHMARK(BM_bake_draw_data)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

// The animation fast path: transforms and draw data of 1,000 animated rows. Its cost must follow
// the rows, not the scene size.
void refresh_rows_of(benchmark::State& state, int scene_nodes) {
    Scene scene = shared_scene_view(scene_nodes);
    const std::vector<std::size_t> rows = animated_rows(scene, 1000);
    (void)scene.draw_data();
    for (auto _ : state) benchmark::DoNotOptimize(scene.refresh_rows(rows));
    state.counters["rows"] = static_cast<double>(rows.size());
}

void BM_refresh_rows_1000(benchmark::State& state) {
    refresh_rows_of(state, SCENE_100K);
}
BENCHMARK(BM_refresh_rows_1000)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

void BM_refresh_rows_1000_1M(benchmark::State& state) {
    refresh_rows_of(state, SCENE_1M);
}
BENCHMARK(BM_refresh_rows_1000_1M)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

void BM_worst_child_placement_ratio(benchmark::State& state) {
    Scene scene = shared_scene_view(SCENE_100K);
    std::unordered_set<std::int64_t> parents;
    for (const NodePtr& node : scene.nodes())
        if (node->topo != TOPO_NONE) parents.insert(node->id);
    (void)scene.draw_data();
    for (auto _ : state) benchmark::DoNotOptimize(scene.worst_child_placement_ratio(parents));
}
BENCHMARK(BM_worst_child_placement_ratio)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

// The Save Selection preview, recomputed on every option change: 10,000 ids, every tenth node,
// with their descendants under the default options.
void BM_plan_selection_10000(benchmark::State& state) {
    Scene scene = shared_scene_view(SCENE_100K);
    std::unordered_set<std::int64_t> selected;
    for (std::size_t row = 0; row < scene.nodes().size() && selected.size() < 10000; row += 10)
        selected.insert(scene.nodes()[row]->id);
    std::size_t rows = 0;
    for (auto _ : state) {
        const SelectionPlan plan = plan_selection(scene, selected);
        rows = plan.count;
        benchmark::DoNotOptimize(plan.ids.data());
    }
    state.counters["selected"] = static_cast<double>(selected.size());
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_plan_selection_10000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

}  // namespace
}  // namespace solvane
