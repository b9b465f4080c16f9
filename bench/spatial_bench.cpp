// The spatial engine on the shared synthetic scenes: full transform computation, draw-matrix
// baking, the animation fast path and the child placement ratio.
#include <benchmark/benchmark.h>

#include <map>
#include <unordered_set>

#include "bench_data.h"
#include "core/csv_reader.h"
#include "core/scene.h"
#include "core/world_transforms.h"

namespace solvane {
namespace {

constexpr double BASE_SCALE = 1.0;

const NodeList& shared_scene(int nodes) {
    static std::map<int, NodeList> scenes;
    auto [it, fresh] = scenes.try_emplace(nodes);
    if (fresh) it->second = load_node_csv(bench::scene_path(nodes));
    return it->second;
}

// The first root glyph's subtree: what one animated glyph refreshes every frame.
std::vector<std::size_t> first_glyph_subtree(Scene& scene) {
    const SceneTransforms& t = scene.transforms();
    std::vector<bool> inside(scene.nodes().size(), false);
    std::vector<std::size_t> rows;
    for (std::size_t row = 0; row < scene.nodes().size(); ++row) {
        const std::int64_t parent = t.eff_parent[row];
        const bool root_glyph =
            parent < 0 && scene.nodes()[row]->type == NODE_TYPE_GLYPH && rows.empty();
        if (root_glyph || (parent >= 0 && inside[parent])) {
            inside[row] = true;
            rows.push_back(row);
        }
    }
    return rows;
}

void BM_compute_world_transforms(benchmark::State& state) {
    const NodeList& nodes = shared_scene(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(compute_world_transforms(nodes, BASE_SCALE));
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(nodes.size()));
}
BENCHMARK(BM_compute_world_transforms)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);

// What a frame pays after an edit invalidated the scene: transforms plus every draw matrix.
void BM_scene_invalidate_and_bake(benchmark::State& state) {
    Scene scene(std::make_shared<NodeList>(shared_scene(static_cast<int>(state.range(0)))),
                BASE_SCALE);
    for (auto _ : state) {
        scene.invalidate();
        benchmark::DoNotOptimize(scene.draw_data().data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(scene.nodes().size()));
}
BENCHMARK(BM_scene_invalidate_and_bake)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);

// One animated glyph in a big scene: cost must follow the rows, not the scene size.
void BM_scene_refresh_rows(benchmark::State& state) {
    Scene scene(std::make_shared<NodeList>(shared_scene(static_cast<int>(state.range(0)))),
                BASE_SCALE);
    const std::vector<std::size_t> rows = first_glyph_subtree(scene);
    (void)scene.draw_data();
    for (auto _ : state) benchmark::DoNotOptimize(scene.refresh_rows(rows));
    state.counters["rows"] = static_cast<double>(rows.size());
}
BENCHMARK(BM_scene_refresh_rows)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

void BM_worst_child_placement_ratio(benchmark::State& state) {
    Scene scene(std::make_shared<NodeList>(shared_scene(static_cast<int>(state.range(0)))),
                BASE_SCALE);
    std::unordered_set<std::int64_t> parents;
    for (const NodePtr& node : scene.nodes())
        if (node->topo != TOPO_NONE) parents.insert(node->id);
    (void)scene.draw_data();
    for (auto _ : state) benchmark::DoNotOptimize(scene.worst_child_placement_ratio(parents));
}
BENCHMARK(BM_worst_child_placement_ratio)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace solvane
