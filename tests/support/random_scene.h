#pragma once

// Seeded random scenes for the exactness tests of the spatial engine: every topology, both
// rotation conventions, flat and globe World Grids, mirrored and collapsed scales, and the
// broken hierarchies files can hold (missing and own parents, duplicate ids, cycles, parents
// listed after their children).
#include <algorithm>
#include <array>
#include <vector>

#include "core/base/random.h"
#include "core/records/node.h"
#include "core/spatial/topology.h"
#include "core/spatial/world_transforms.h"

namespace solvane::test {

inline double random_angle(Random& rng) {
    // Zero angles take the engine's shortcut; keep plenty of them.
    return rng.uniform01() < 0.25 ? 0.0 : rng.uniform_real(-360.0, 360.0);
}

// Rewrites every placement input of `node` (not its id or parent).
inline void randomize_placement(Random& rng, Node& node) {
    node.translate_x = rng.uniform_real(-200.0, 200.0);
    node.translate_y = rng.uniform_real(-100.0, 100.0);
    node.translate_z = rng.uniform01() < 0.3 ? 0.0 : rng.uniform_real(-3.0, 3.0);
    node.rotate_x = random_angle(rng);
    node.rotate_y = random_angle(rng);
    node.rotate_z = random_angle(rng);
    const std::array<double, 5> scales = {1.0, -1.0, 0.0, 0.5, 2.5};
    node.scale_x = rng.uniform01() < 0.5 ? rng.uniform_real(-2.0, 3.0) : rng.choice<double>(scales);
    node.scale_y = rng.uniform_real(-2.0, 3.0);
    node.scale_z = rng.choice<double>(scales);
    node.topo = rng.uniform_int(-1, TOPO_COUNT + 1);
    node.ratio = rng.uniform_real(0.0, 0.5);
    node.topo_scale = rng.uniform01() < 0.5 ? 1.0 : rng.uniform_real(0.001, 2.0);
    node.subspace = rng.uniform_int(-2, 8);
    node.rotation_mode = rng.uniform_int(0, 2) == 0 ? 7 : rng.uniform_int(0, 1);
    if (node.type == NODE_TYPE_GRID) {
        node.geometry = rng.uniform01() < 0.5 ? GEO_SPHERE : GEO_GRID;
        const double lon = rng.uniform_real(-180.0, 100.0);
        const double lat = rng.uniform_real(-90.0, 40.0);
        set_grid_extents(node, lon, lon + rng.uniform_real(-10.0, 80.0), lat,
                         lat + rng.uniform_real(1.0, 50.0));
    } else {
        node.geometry = rng.uniform_int(0, GEO_COUNT - 1);
    }
}

// `count` nodes, mostly in parent-first order; `broken` adds the hierarchy faults.
inline NodeList random_scene(Random& rng, std::int64_t count, bool broken) {
    NodeList nodes;
    for (std::int64_t id = 1; id <= count; ++id) {
        auto node = std::make_shared<Node>();
        node->id = id;
        const double kind = rng.uniform01();
        node->type = kind < 0.06 ? NODE_TYPE_GRID : kind < 0.1 ? NODE_TYPE_LINK : NODE_TYPE_GLYPH;
        if (id == 1 || rng.uniform01() < 0.05)
            node->parent_id = 0;
        else
            node->parent_id = rng.uniform_int(std::max<std::int64_t>(1, id - 40), id - 1);
        if (broken) {
            const double fault = rng.uniform01();
            if (fault < 0.03)
                node->parent_id = rng.uniform_int(id, count);  // later, maybe a cycle
            else if (fault < 0.04)
                node->parent_id = id;  // its own parent
            else if (fault < 0.05)
                node->parent_id = count + 100;  // missing
            else if (fault < 0.06 && id > 1)
                node->id = rng.uniform_int(1, id - 1);  // duplicate
        }
        randomize_placement(rng, *node);
        nodes.push_back(node);
    }
    return nodes;
}

// The rows of `edited` and of all their descendants, in increasing order.
inline std::vector<std::size_t> with_descendants(const SceneTransforms& state,
                                                 std::vector<std::size_t> edited) {
    std::vector<bool> inside(state.size(), false);
    for (std::size_t row : edited) inside[row] = true;
    // A row is inside when any ancestor is; the depth bounds the walk.
    std::vector<std::size_t> rows;
    for (std::size_t row = 0; row < state.size(); ++row) {
        bool in = inside[row];
        for (std::int64_t p = state.eff_parent[row]; !in && p >= 0; p = state.eff_parent[p])
            in = inside[p];
        if (in) rows.push_back(row);
    }
    return rows;
}

}  // namespace solvane::test
