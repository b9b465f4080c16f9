#include "core/layout/force_layout.h"

#include <algorithm>
#include <cmath>

#include "core/base/parallel.h"
#include "core/layout/barnes_hut.h"

namespace solvane {

namespace {

// Push against pull: at 0.2 two joined points settle near the spring length.
constexpr double REPULSION = 0.2;
// Cells narrower than this share of their distance are taken whole.
constexpr double THETA = 1.2;
// The step grows after this many rounds of falling energy, and by this much.
constexpr int CALM_ROUNDS = 5;
constexpr double STEP_RATIO = 0.9;
// Done when the points moved less than this many spring lengths each, on average.
constexpr double SETTLED = 0.005;
constexpr std::size_t POINTS_PER_BLOCK = 1024;
constexpr std::size_t LEAVES_PER_BLOCK = 128;

struct Adjacency {
    std::vector<std::size_t> begin;
    std::vector<std::uint32_t> neighbours;
};

Adjacency adjacency(std::size_t n, const std::vector<std::array<std::uint32_t, 2>>& edges) {
    Adjacency a;
    a.begin.assign(n + 1, 0);
    for (const auto& [u, v] : edges)
        if (u != v && u < n && v < n) {
            ++a.begin[u + 1];
            ++a.begin[v + 1];
        }
    for (std::size_t i = 0; i < n; ++i) a.begin[i + 1] += a.begin[i];
    a.neighbours.resize(a.begin[n]);
    std::vector<std::size_t> next(a.begin.begin(), a.begin.end() - 1);
    for (const auto& [u, v] : edges)
        if (u != v && u < n && v < n) {
            a.neighbours[next[u]++] = v;
            a.neighbours[next[v]++] = u;
        }
    return a;
}

}  // namespace

std::size_t default_force_iterations(std::size_t points) {
    // The adaptive step settles small graphs in a few hundred rounds; large ones get fewer, as
    // each round costs more and their start already follows the hierarchy.
    if (points <= 2000) return 500;
    if (points <= 20000) return 300;
    return 120;
}

std::optional<std::vector<Vec3>> simulate_forces(const ForceGraph& graph, std::size_t iterations,
                                                 const LayoutProgress& progress) {
    const std::size_t n = graph.start.size();
    std::vector<Vec3> positions = graph.start;
    if (progress && !progress(0.0)) return std::nullopt;
    const double k = graph.spring_length > 0.0 ? graph.spring_length : 1.0;
    const Adjacency links = adjacency(n, graph.edges);
    auto is_fixed = [&](std::size_t i) { return !graph.fixed.empty() && graph.fixed[i] != 0; };

    std::vector<Vec3> forces(n, Vec3::Zero());
    BarnesHutTree tree;
    double step = k;
    double energy_before = std::numeric_limits<double>::infinity();
    int calm = 0;
    for (std::size_t round = 0; round < iterations && n > 1; ++round) {
        tree.build(positions);
        // Leaves handed out in blocks as threads free up: a loaded core takes fewer.
        const std::size_t leaf_blocks =
            (tree.leaf_count() + LEAVES_PER_BLOCK - 1) / LEAVES_PER_BLOCK;
        parallel_each(leaf_blocks, [&](std::size_t block) {
            const std::size_t end = std::min(tree.leaf_count(), (block + 1) * LEAVES_PER_BLOCK);
            for (std::size_t leaf = block * LEAVES_PER_BLOCK; leaf < end; ++leaf)
                tree.leaf_repulsion(leaf, THETA, forces);
        });
        const std::size_t blocks = (n + POINTS_PER_BLOCK - 1) / POINTS_PER_BLOCK;
        // Springs in list order, where a graph's neighbours mostly lie close together, rather
        // than in the tree's, where they would be fetched from all over memory.
        parallel_each(blocks, [&](std::size_t block) {
            const std::size_t end = std::min(n, (block + 1) * POINTS_PER_BLOCK);
            for (std::size_t i = block * POINTS_PER_BLOCK; i < end; ++i) {
                if (is_fixed(i)) continue;
                Vec3 f = REPULSION * k * k * forces[i];
                for (std::size_t e = links.begin[i]; e < links.begin[i + 1]; ++e) {
                    const Vec3 d = positions[links.neighbours[e]] - positions[i];
                    f += d * (d.norm() / k);
                }
                forces[i] = f;
            }
        });
        double energy = 0.0, moved = 0.0;
        std::size_t free_points = 0;
        for (std::size_t i = 0; i < n; ++i) {
            if (is_fixed(i)) continue;
            const double magnitude = forces[i].norm();
            energy += magnitude * magnitude;
            ++free_points;
            if (magnitude > 0.0 && std::isfinite(magnitude)) {
                positions[i] += forces[i] * (step / magnitude);
                moved += step;
            }
        }
        // Yifan Hu's step control: bolder while things improve, more careful when they do not.
        if (energy < energy_before) {
            if (++calm >= CALM_ROUNDS) {
                calm = 0;
                step /= STEP_RATIO;
            }
        } else {
            calm = 0;
            step *= STEP_RATIO;
        }
        energy_before = energy;
        if (progress && !progress(static_cast<double>(round + 1) / static_cast<double>(iterations)))
            return std::nullopt;
        if (free_points == 0 || moved < SETTLED * k * static_cast<double>(free_points)) break;
    }
    if (progress && !progress(1.0)) return std::nullopt;
    return positions;
}

}  // namespace solvane
