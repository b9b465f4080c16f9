// World Grids and topology overlays: the CPU cost of one frame's surface overlay through 20,000
// scattered children, and the frame cost of the shared 100,000-node scene with its trees placed
// on World Grids against the same scene without any. The frame benchmarks need a display.

#include <benchmark/benchmark.h>

#include <array>
#include <memory>

#include "bench_view.h"
#include "core/base/random.h"
#include "core/spatial/scene.h"
#include "core/spatial/topology.h"
#include "core/spatial/topology_overlay.h"

namespace solvane::bench {
namespace {

constexpr int SURFACE_CHILDREN = 20000;
constexpr int LATTICE_SIDE = 100;  // half the children form a full lattice, half are scattered
constexpr int GRIDS = 10;

NodePtr glyph(std::int64_t id, std::int64_t parent, double x, double y) {
    return std::make_shared<Node>(Node{.id = id,
                                       .type = NODE_TYPE_GLYPH,
                                       .parent_id = parent,
                                       .branch_level = parent == 0 ? 0 : 1,
                                       .translate_x = x,
                                       .translate_y = y,
                                       .scale_x = 1,
                                       .scale_y = 1,
                                       .scale_z = 1});
}

// What the overlay pass computes each frame for a Surface parent: its shown children at their
// world positions, and the cells through them.
void BM_surface_overlay_20k(benchmark::State& state) {
    auto nodes = std::make_shared<NodeList>();
    NodePtr surface = glyph(1, 0, 0, 0);
    surface->topo = TOPO_SURFACE;
    nodes->push_back(surface);
    Random random(16);
    for (int i = 0; i < SURFACE_CHILDREN; ++i) {
        const bool on_lattice = i < LATTICE_SIDE * LATTICE_SIDE;
        // The scattered ones lie beyond the lattice, so that they leave its cells whole.
        const double x = on_lattice ? i % LATTICE_SIDE : random.uniform_real(1000, 1000000);
        const double y = on_lattice ? i / LATTICE_SIDE : random.uniform_real(1000, 1000000);
        nodes->push_back(glyph(i + 2, 1, x, y));
    }
    Scene scene(nodes, 1.0);
    const SceneTransforms& transforms = scene.transforms();
    const std::array<std::int64_t, 1> surface_id{1};
    const ChildRows children = child_rows_by_parent(*nodes, surface_id);
    const std::vector<std::size_t>& rows = children.at(1);
    std::size_t quads = 0;
    // The pass keeps its working storage from frame to frame.
    std::vector<OverlayPoint> points;
    SurfaceMesher mesher;
    for (auto _ : state) {
        overlay_points(*nodes, transforms, rows, false, points);
        quads = mesher.quads(points).size();
        benchmark::DoNotOptimize(quads);
    }
    state.counters["quads"] = static_cast<double>(quads);
}
BENCHMARK(BM_surface_overlay_20k)->Unit(benchmark::kMillisecond);

// The shared scene without World Grids (its own are dropped, their children become roots) or,
// with `grids`, with that many added, flat and globe, solid and wire, and every root glyph placed
// on one of them at a longitude and latitude inside its window.
std::shared_ptr<NodeList> scene_on_grids(int grids) {
    auto nodes = std::make_shared<NodeList>();
    std::int64_t largest = 0;
    for (const NodePtr& n : clone_nodes(scene_records(100000))) {
        largest = std::max(largest, n->id);
        if (n->type != NODE_TYPE_GRID) nodes->push_back(n);
    }
    std::vector<std::int64_t> grid_ids;
    Random random(7);
    for (int g = 0; g < grids; ++g) {
        auto grid = std::make_shared<Node>();
        grid->id = ++largest;
        grid->type = NODE_TYPE_GRID;
        grid->geometry = std::array{GEO_GRID, GEO_SPHERE, GEO_GRID_WIRE, GEO_SPHERE_WIRE}[g % 4];
        grid->translate_x = 800.0 * (g % 5) - 1600.0;
        grid->translate_y = g < 5 ? -600.0 : 600.0;
        grid->scale_x = grid->scale_y = grid->scale_z = 2.0;
        grid->color_r = 90;
        grid->color_g = 120;
        grid->color_b = 160;
        grid->color_a = 255;
        set_grid_extents(*grid, -180.0, 180.0, -90.0, 90.0);
        set_grid_segments(*grid, 36, 18);
        grid_ids.push_back(grid->id);
        nodes->push_back(grid);
    }
    if (grids == 0) return nodes;
    std::size_t next = 0;
    for (const NodePtr& n : *nodes) {
        if (n->type != NODE_TYPE_GLYPH || n->parent_id != 0) continue;
        n->parent_id = grid_ids[next++ % grid_ids.size()];
        n->translate_x = random.uniform_real(-180.0, 180.0);
        n->translate_y = random.uniform_real(-90.0, 90.0);
    }
    return nodes;
}

// Immediate frames (each after a change) and replayed frames, with and without the grids.
void BM_frame_grids_100k(benchmark::State& state) {
    const auto grids = static_cast<int>(state.range(0));
    const bool replay = state.range(1) != 0;
    BenchViewport view;
    view.show(std::move(*scene_on_grids(grids)));
    view.frame();
    view.frame();
    for (auto _ : state) {
        if (!replay) {
            state.PauseTiming();
            view.touch();
            state.ResumeTiming();
        }
        view.frame();
    }
    state.counters["grids"] = grids;
    state.counters["drawn"] = static_cast<double>(view.frame_stats().last_drawn);
}
BENCHMARK(BM_frame_grids_100k)
    ->ArgNames({"grids", "replay"})
    ->Args({0, 0})
    ->Args({GRIDS, 0})
    ->Args({0, 1})
    ->Args({GRIDS, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace solvane::bench
