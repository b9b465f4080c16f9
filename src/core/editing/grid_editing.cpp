/*
 * Builds grid records, picks the grid to select next and maps a grid's shape to a geometry, all
 * without changing the node list or the selection it is given. A caller adds the new record or
 * applies the returned id itself.
 */
#include "core/editing/grid_editing.h"

#include <vector>

#include "core/spatial/topology.h"

namespace solvane {

namespace {

constexpr Rgba NEW_GRID_COLOUR{64, 80, 96, 255};

}  // namespace

NodePtr make_world_grid(std::int64_t id) {
    auto grid = std::make_shared<Node>();
    grid->id = id;
    grid->type = NODE_TYPE_GRID;
    grid->parent_id = 0;
    grid->branch_level = 0;
    grid->scale_x = grid->scale_y = grid->scale_z = 1.0;
    grid->color_r = NEW_GRID_COLOUR.r;
    grid->color_g = NEW_GRID_COLOUR.g;
    grid->color_b = NEW_GRID_COLOUR.b;
    grid->color_a = NEW_GRID_COLOUR.a;
    grid->geometry = GEO_GRID_WIRE;
    grid->hide = 0;
    grid->topo = TOPO_PLANE;
    const GridExtents& e = GRID_DEFAULT_EXTENTS;
    set_grid_extents(*grid, e.lon_min, e.lon_max, e.lat_min, e.lat_max);
    set_grid_segments(*grid, GRID_DEFAULT_SEGMENTS.x, GRID_DEFAULT_SEGMENTS.y);
    return grid;
}

std::optional<GridStep> next_grid(const NodeList& nodes,
                                  const std::unordered_set<std::int64_t>& selected) {
    // Collecting ids first gives both the total and positions that count grids alone, whatever
    // other nodes lie between them.
    std::vector<std::int64_t> grids;
    for (const NodePtr& n : nodes)
        if (n->type == NODE_TYPE_GRID) grids.push_back(n->id);
    if (grids.empty()) return std::nullopt;
    std::size_t next = 0;
    for (std::size_t i = 0; i < grids.size(); ++i)
        if (selected.contains(grids[i])) {
            // With three grids and the last one selected, (2 + 1) % 3 gives 0, the first again; a
            // lone selected grid yields itself.
            next = (i + 1) % grids.size();
            break;
        }
    return GridStep{grids[next], next + 1, grids.size()};
}

std::int64_t grid_shape_geometry(std::int64_t geometry, bool globe) {
    const bool wire = is_wire_geometry(geometry);
    if (globe) return wire ? GEO_SPHERE_WIRE : GEO_SPHERE;
    return wire ? GEO_GRID_WIRE : GEO_GRID;
}

}  // namespace solvane
