// Automatic layout of large scenes made here: the tree layout of a million-node hierarchy over
// every topology, and the force layout of a 100,000-node graph with 300,000 edges (its spanning
// tree plus Link rows). Work is spread over the machine's threads, so times are wall-clock and
// CPU is that of the whole process; run under `taskset -c 0,1` for the two-core figure.
#include <benchmark/benchmark.h>

#include "core/base/random.h"
#include "core/layout/scene_layout.h"
#include "core/spatial/topology.h"
#include "core/spatial/world_transforms.h"

namespace solvane {
namespace {

constexpr std::size_t TREE_NODES = 1000000;
constexpr std::size_t GRAPH_NODES = 100000;
constexpr std::size_t GRAPH_EDGES = 300000;
// Links stay within a community of this many consecutive ids four times in five, so the graph
// has structure for the springs to find, as real graphs do.
constexpr std::int64_t COMMUNITY = 1000;

NodePtr glyph(std::int64_t id, std::int64_t parent_id, std::int64_t topo) {
    return std::make_shared<Node>(Node{.id = id,
                                       .type = NODE_TYPE_GLYPH,
                                       .parent_id = parent_id,
                                       .scale_x = 1,
                                       .scale_y = 1,
                                       .scale_z = 1,
                                       .color_a = 255,
                                       .geometry = GEO_SPHERE,
                                       .topo = topo});
}

// Breadth first from one root: each node gets 0 to 40 children (20 on average) and a topology
// drawn from all of them, so families of many sizes meet every topology.
NodeList random_tree(std::size_t count, std::uint64_t seed) {
    Random random(seed);
    NodeList nodes;
    nodes.push_back(glyph(1, 0, TOPO_SPHERE));
    for (std::size_t parent = 0; nodes.size() < count; ++parent) {
        const std::int64_t children = random.uniform_int(0, 40);
        for (std::int64_t c = 0; c < children && nodes.size() < count; ++c)
            nodes.push_back(glyph(static_cast<std::int64_t>(nodes.size()) + 1, nodes[parent]->id,
                                  random.uniform_int(0, TOPO_COUNT - 1)));
    }
    return nodes;
}

NodeList random_graph(std::size_t count, std::size_t edges, std::uint64_t seed) {
    Random random(seed);
    NodeList nodes;
    // The spanning tree: each node's parent is an earlier node of its community where it can be.
    for (std::size_t i = 0; i < count; ++i) {
        const auto id = static_cast<std::int64_t>(i) + 1;
        const std::int64_t community_start = (id - 1) / COMMUNITY * COMMUNITY + 1;
        const std::int64_t parent = i == 0 ? 0
                                    : id == community_start
                                        ? random.uniform_int(1, id - 1)
                                        : random.uniform_int(community_start, id - 1);
        nodes.push_back(glyph(id, parent, TOPO_NONE));
    }
    std::int64_t next_id = static_cast<std::int64_t>(count) + 1;
    const auto n = static_cast<std::int64_t>(count);
    for (std::size_t e = count - 1; e < edges; ++e) {
        const std::int64_t a = random.uniform_int(1, n);
        std::int64_t b = random.uniform_int(1, n);
        if (random.uniform_int(0, 4) != 0) {
            const std::int64_t start = (a - 1) / COMMUNITY * COMMUNITY + 1;
            b = random.uniform_int(start, std::min(n, start + COMMUNITY - 1));
        }
        NodePtr link = glyph(next_id++, a, TOPO_NONE);
        link->type = NODE_TYPE_LINK;
        link->geometry = GEO_LINE;
        link->extras.set("child_id", b);
        nodes.push_back(link);
    }
    return nodes;
}

// How long an edge is against two nodes drawn at random, on average: the smaller, the better
// the springs did (a random placement gives about 1). Untimed, for the record.
double edge_to_pair_length(const NodeList& nodes) {
    const SceneTransforms t = compute_world_transforms(nodes, LayoutOptions{}.base_scale);
    double edges = 0.0, pairs = 0.0;
    std::size_t edge_count = 0;
    for (std::size_t row = 0; row < nodes.size(); ++row) {
        const Node& node = *nodes[row];
        std::optional<std::size_t> a = t.row(node.parent_id), b;
        if (node.type == NODE_TYPE_LINK)
            b = t.row(node.extras.find("child_id")->as_id().value_or(0));
        else if (a)
            b = row;
        if (!a || !b) continue;
        edges += (t.world_pos[*a] - t.world_pos[*b]).norm();
        ++edge_count;
    }
    Random random(99);
    const std::size_t samples = 100000;
    for (std::size_t i = 0; i < samples; ++i) {
        const auto a = static_cast<std::size_t>(random.uniform_int(0, GRAPH_NODES - 1));
        const auto b = static_cast<std::size_t>(random.uniform_int(0, GRAPH_NODES - 1));
        pairs += (t.world_pos[a] - t.world_pos[b]).norm();
    }
    return (edges / static_cast<double>(edge_count)) / (pairs / static_cast<double>(samples));
}

void BM_layout_tree_1M(benchmark::State& state) {
    NodeList nodes = random_tree(TREE_NODES, 7);
    const LayoutOptions options{.kind = LayoutKind::Tree};
    std::size_t placed = 0;
    for (auto _ : state) placed = lay_out_children(nodes, {}, options).placed;
    state.counters["placed"] = static_cast<double>(placed);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(nodes.size()));
}
BENCHMARK(BM_layout_tree_1M)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Iterations(3);

void BM_layout_force_100k(benchmark::State& state) {
    NodeList nodes = random_graph(GRAPH_NODES, GRAPH_EDGES, 11);
    const LayoutOptions options{.kind = LayoutKind::Force, .seed = 3};
    std::size_t placed = 0, reports = 0;
    for (auto _ : state) {
        reports = 0;
        placed = lay_out_children(nodes, {}, options, [&](double) {
                     ++reports;
                     return true;
                 }).placed;
    }
    state.counters["placed"] = static_cast<double>(placed);
    state.counters["progress_reports"] = static_cast<double>(reports);
    state.counters["edge_to_pair_length"] = edge_to_pair_length(nodes);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(GRAPH_NODES));
}
BENCHMARK(BM_layout_force_100k)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Iterations(1);

}  // namespace
}  // namespace solvane
