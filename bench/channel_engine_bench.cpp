/*
 * Times the channel engine and the track file loader without a window. make_setup builds the map,
 * tracks and nodes in memory for both engine benchmarks. One loads them into a new engine on every
 * pass; the other loads once before timing, since frames are applied to loaded bindings, and then
 * plays the frames in a loop.
 */
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include "core/channels/channel_engine.h"

namespace solvane {
namespace {

constexpr int CHANNELS = 100;
constexpr int FRAMES = 100;

// Every node on one of 100 channels; each channel drives a real, a clamped integer and a
// palette field from its own three tracks.
struct Setup {
    ChannelMap map;
    TrackTable tracks;
    NodeList nodes;
};

Setup make_setup(std::int64_t node_count) {
    Setup s;
    for (int c = 0; c < CHANNELS; ++c) {
        // Channel ids start at 1 and track ids at 0: c = 2 makes channel 3, driven by tracks 6, 7
        // and 8.
        s.map.push_back(
            {c + 1, {{3 * c, "scale_z"}, {3 * c + 1, "color_r"}, {3 * c + 2, "color_index"}}});
    }
    s.tracks.frames = FRAMES;
    s.tracks.tracks = 3 * CHANNELS;
    for (int t = 0; t < 3 * CHANNELS; ++t) s.tracks.columns[t] = static_cast<std::size_t>(t);
    // Values are stored frame after frame, so frame f of track t sits at f * 300 + t: frame 2 of
    // track 5 is entry 605, with the value 6.
    for (int f = 0; f < FRAMES; ++f)
        for (int t = 0; t < 3 * CHANNELS; ++t) s.tracks.values.push_back(f * 0.5 + t);
    for (std::int64_t i = 0; i < node_count; ++i) {
        auto node = std::make_shared<Node>();
        node->id = i + 1;
        // Channels are dealt out in turn: nodes 1, 101 and 201 share channel 1, and 100,000 nodes
        // put 1,000 on each channel.
        node->extras.set("ch_input_id", std::int64_t{i % CHANNELS + 1});
        s.nodes.push_back(std::move(node));
    }
    return s;
}

void BM_ChannelEngineLoad(benchmark::State& state) {
    const Setup s = make_setup(state.range(0));
    for (auto _ : state) {
        ChannelEngine engine;
        engine.load(s.map, s.tracks, s.nodes);
        benchmark::DoNotOptimize(engine.has_bindings());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ChannelEngineLoad)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

void BM_ChannelEngineApplyFrame(benchmark::State& state) {
    const Setup s = make_setup(state.range(0));
    ChannelEngine engine;
    engine.load(s.map, s.tracks, s.nodes);
    std::int64_t frame = 0;
    for (auto _ : state) {
        engine.apply_frame(frame);
        // Wraps from 99 to 0, staying within the table's frames.
        frame = (frame + 1) % FRAMES;
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ChannelEngineApplyFrame)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

void BM_LoadChTracks(benchmark::State& state) {
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / "solvane_bench_ch-tracks.csv";
    {
        // The enclosing block closes the stream, so the whole file is written out before the first
        // load.
        std::ofstream out(path, std::ios::binary);
        out << "frame";
        for (int t = 1; t <= 100; ++t) out << ",ch" << t;
        out << "\r\n";
        for (int f = 0; f < 10'000; ++f) {
            out << f;
            // Values repeat every 97 rows: row 98 has 3.25 in ch3.
            for (int t = 1; t <= 100; ++t) out << ',' << (f % 97) * 0.25 + t;
            out << "\r\n";
        }
    }
    for (auto _ : state) {
        TrackTable tracks = load_ch_tracks(path);
        benchmark::DoNotOptimize(tracks.values.data());
    }
    // An item is one track value, a million per pass; the frame column is not counted.
    state.SetItemsProcessed(state.iterations() * 10'000 * 100);
    std::filesystem::remove(path);
}
BENCHMARK(BM_LoadChTracks)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace solvane
