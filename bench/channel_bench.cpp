// Channel playback on the shared synthetic scenes: one frame of 10,000 animated nodes in whole
// subtrees (position and colour bindings) inside a large static scene. Needs a display.

#include <benchmark/benchmark.h>

#include <cmath>
#include <unordered_set>
#include <vector>

#include "bench_view.h"
#include "core/channels/channel_engine.h"
#include "core/editing/node_editing.h"
#include "core/spatial/scene.h"

namespace solvane::bench {
namespace {

constexpr std::size_t ANIMATED_NODES = 10000;
constexpr std::size_t FRAMES = 120;

// Whole subtrees of the scene's roots, in file order, until they hold the wanted count: the
// synthetic scenes are wide, so one subtree rarely reaches 10,000 nodes.
std::vector<std::int64_t> subtrees_holding(const NodeList& nodes, std::size_t wanted) {
    std::unordered_set<std::int64_t> chosen;
    for (const NodePtr& n : nodes) {
        if (chosen.size() >= wanted) break;
        if (n->parent_id != 0 || is_non_visual_type(n->type)) continue;
        const auto subtree = descendants_of(nodes, {n->id});
        chosen.insert(subtree.begin(), subtree.end());
    }
    return {chosen.begin(), chosen.end()};
}

// The view's scene with those subtrees on channel 1: X position and red from two tracks.
struct AnimatedScene {
    explicit AnimatedScene(int nodes) {
        view.load(nodes);
        ids = subtrees_holding(view.scene().nodes(), ANIMATED_NODES);
        const std::unordered_set<std::int64_t> animated(ids.begin(), ids.end());
        for (const NodePtr& n : view.scene().nodes())
            if (animated.contains(n->id)) n->extras.set("ch_input_id", std::int64_t{1});
        TrackTable tracks;
        tracks.frames = FRAMES;
        tracks.tracks = 2;
        tracks.columns = {{1, 0}, {2, 1}};
        for (std::size_t f = 0; f < FRAMES; ++f) {
            tracks.values.push_back(std::sin(f * 0.1) * 5.0);
            tracks.values.push_back(static_cast<double>(f * 2 % 256));
        }
        engine.load({ChannelMapEntry{1, {{1, "translate_x"}, {2, "color_r"}}}}, tracks,
                    view.scene().nodes());
        view.document.set_animated(engine.bound_node_ids(), engine.transform_bound_node_ids());
        view.frame();
        view.frame();  // the retained list of the static nodes
    }
    // Apply the next frame and refresh what it moved.
    void step() {
        engine.apply_frame(static_cast<std::int64_t>(frame++ % FRAMES));
        view.document.notify_frame();
    }

    BenchViewport view;
    ChannelEngine engine;
    std::vector<std::int64_t> ids;
    std::size_t frame = 0;
};

void channel_frame_cpu(benchmark::State& state, int nodes) {
    AnimatedScene scene(nodes);
    for (auto _ : state) scene.step();
    state.counters["animated"] = static_cast<double>(scene.view.document.animated().drawn.size());
}

void BM_channel_frame_cpu_10k_of_100k(benchmark::State& state) {
    channel_frame_cpu(state, 100000);
}
BENCHMARK(BM_channel_frame_cpu_10k_of_100k)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_channel_frame_cpu_10k_of_1M(benchmark::State& state) {
    channel_frame_cpu(state, 1000000);
}
BENCHMARK(BM_channel_frame_cpu_10k_of_1M)->Unit(benchmark::kMillisecond)->UseRealTime();

// The whole frame: the step, then the retained static list and the animated nodes drawn.
void BM_channel_frame_10k_of_100k(benchmark::State& state) {
    AnimatedScene scene(100000);
    for (auto _ : state) {
        scene.step();
        scene.view.frame();
    }
    state.counters["replayed"] = scene.view.frame_stats().replayed_frames;
    state.counters["animated_drawn"] =
        static_cast<double>(scene.view.frame_stats().last_dynamic_drawn);
}
BENCHMARK(BM_channel_frame_10k_of_100k)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace solvane::bench
