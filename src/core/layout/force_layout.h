#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/layout/scene_layout.h"
#include "core/spatial/topology.h"

namespace solvane {

// A graph for the force simulation: fixed points keep their start position but push and pull
// the others; free points start where `start` says.
struct ForceGraph {
    std::vector<Vec3> start;
    std::vector<std::uint8_t> fixed;  // per point; empty: none fixed
    std::vector<std::array<std::uint32_t, 2>> edges;
    double spring_length = 1.0;  // the distance an edge settles at, about
};

// Rounds a graph of this many points gets when none are asked for.
[[nodiscard]] std::size_t default_force_iterations(std::size_t points);

// Fruchterman-Reingold forces in 3D (edges pull by d^2 / k, every pair pushes by k^2 / d, the
// push summed over an octree) with an adaptive step that grows while the energy keeps falling
// and shrinks when it rises. Every point's force depends only on the previous round, so the
// rounds run on every core and the result does not depend on their number. Progress is told
// after each round; nothing when it cancels.
[[nodiscard]] std::optional<std::vector<Vec3>> simulate_forces(const ForceGraph& graph,
                                                               std::size_t iterations,
                                                               const LayoutProgress& progress);

}  // namespace solvane
