#pragma once

#include <cstdint>
#include <optional>
#include <unordered_set>

#include "core/records/node.h"

namespace solvane {

// World Grid commands without the window: the grid a user creates, which grid the G key selects
// next, and the geometry a change of shape gives.

// The grid "Add World Grid" makes: a flat wire map of the whole earth at one world unit per
// degree, 36 by 18 cells, at the origin.
[[nodiscard]] NodePtr make_world_grid(std::int64_t id);

// The grid the G key selects: the one after the first selected grid in scene order, wrapping; the
// first when none is selected. `position` counts from 1 among `count` grids.
struct GridStep {
    std::int64_t id = 0;
    std::size_t position = 0, count = 0;
};
[[nodiscard]] std::optional<GridStep> next_grid(const NodeList& nodes,
                                                const std::unordered_set<std::int64_t>& selected);

// The geometry for a shape, keeping whether the grid was drawn as lines only: Sphere Wire or
// Sphere for a globe, Grid Wire or Grid for a flat map.
[[nodiscard]] std::int64_t grid_shape_geometry(std::int64_t geometry, bool globe);

}  // namespace solvane
