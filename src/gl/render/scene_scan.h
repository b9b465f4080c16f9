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
    std::vector<std::size_t> plot_rows;     // topology Plot, links aside
    std::vector<std::size_t> surface_rows;  // topology Surface, links aside
    bool has_grid = false;
    bool has_pinned_tag = false;  // some node shows its tag whatever the view's switches
    double max_point_size = 0.0;  // pixels, of the largest point glyph

    // The overlays' children by parent id, built on the first request of this revision: most
    // scenes never ask.
    [[nodiscard]] const ChildRows& children(const NodeList& nodes) const {
        if (!children_) children_ = child_rows_by_parent(nodes);
        return *children_;
    }

  private:
    mutable std::optional<ChildRows> children_;
};

[[nodiscard]] SceneScan scan_scene(Scene& scene);

}  // namespace solvane
