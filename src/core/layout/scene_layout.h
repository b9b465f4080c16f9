#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

#include "core/records/node.h"
#include "core/spatial/scene.h"

namespace solvane {

enum class LayoutKind { Tree, Force };

struct LayoutOptions {
    LayoutKind kind = LayoutKind::Tree;
    std::uint64_t seed = 1;
    // The scene's base scale: a glyph of raw scale 1 is drawn this large, while offsets along a
    // parent's linear axes are not, so spacing children apart depends on it.
    double base_scale = DEFAULT_BASE_SCALE;
    // Force layout rounds; 0 lets the layout choose by the graph's size.
    std::size_t force_iterations = 0;
};

// Told the fraction of the work done, from 0 to 1 and never decreasing; returning false cancels.
using LayoutProgress = std::function<bool(double fraction)>;

struct LayoutResult {
    std::size_t placed = 0;  // nodes whose placement fields were written
    bool cancelled = false;  // when true, no node was changed
};

// Lays out the children of the given parents (every parent of the scene when empty) over each
// parent's topology: writes translate_*, scale_* of the children.
//
// The id 0 stands for the scene's roots; an empty list takes them in when there are several.
// World, Camera, Link and World Grid rows never move. The tree layout also writes `subspace`
// under cube parents (the face). The force layout moves the whole families below the parents
// (below the roots for an empty list) and makes their parents cartesian, so it also writes
// `topo` and `topo_scale` of those parents (force_placement.h says how). `progress` is called on
// the calling thread only.
LayoutResult lay_out_children(NodeList& nodes, std::span<const std::int64_t> parent_ids,
                              const LayoutOptions& options, const LayoutProgress& progress = {});

}  // namespace solvane
