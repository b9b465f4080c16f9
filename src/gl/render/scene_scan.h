#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/records/node.h"
#include "core/spatial/topology_overlay.h"

namespace solvane {

class Scene;

// What one pass over the scene list finds, kept until the scene's revision moves on: the rows
// that animate, the links, and what picking, the reference grid and the tag labels ask about the
// whole scene.
struct SceneScan {
    std::uint64_t revision = 0;
    std::vector<std::size_t> rate_rows;
    std::vector<std::size_t> rate_closure;  // rate rows and their descendants
    std::vector<std::size_t> link_rows;
    std::vector<std::size_t> plot_rows;            // topology Plot, links aside
    std::vector<std::size_t> surface_rows;         // topology Surface, links aside
    std::vector<std::int64_t> overlay_parent_ids;  // of the plot and surface rows, increasing
    bool has_grid = false;
    bool has_pinned_tag = false;  // some node shows its tag whatever the view's switches
    double max_point_size = 0.0;  // pixels, of the largest point glyph

    // The children of these overlay parents (ids, increasing), built on the first request of
    // this revision and again when a channel changes which nodes are overlay parents: most
    // scenes never ask, and a large one has far fewer overlay children than nodes.
    [[nodiscard]] const ChildRows& children(const NodeList& nodes,
                                            std::span<const std::int64_t> parent_ids) const {
        if (!children_ || !std::ranges::equal(children_of_, parent_ids)) {
            children_ = child_rows_by_parent(nodes, parent_ids);
            children_of_.assign(parent_ids.begin(), parent_ids.end());
        }
        return *children_;
    }

  private:
    mutable std::optional<ChildRows> children_;
    mutable std::vector<std::int64_t> children_of_;
};

[[nodiscard]] SceneScan scan_scene(Scene& scene);

}  // namespace solvane
