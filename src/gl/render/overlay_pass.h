#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/spatial/topology_overlay.h"
#include "gl/render/link_pass.h"
#include "gl/render/render_pass.h"

namespace solvane {

class StrokeState;

// What connects nodes, drawn every frame after the selection outlines and outside the retained
// list, since it follows the nodes it joins: the links, a polyline with dots through each Plot
// parent's children, and a lit quad mesh through each Surface parent's children. A frame drawn
// in slices draws them in runs: of links, of plot parents, of surface parents.
class OverlayPass final : public RenderPass {
  public:
    void draw(const FrameContext& frame) override;
    [[nodiscard]] std::size_t begin_slices(const FrameContext& frame) override;
    void draw_slice(const FrameContext& frame, std::size_t first, std::size_t last) override;

  private:
    // The plot and surface parents of this frame: the scan's, with the channel animation's
    // nodes judged by the topology they have now.
    struct Parents {
        std::vector<std::size_t> plots, surfaces;
    };
    [[nodiscard]] static Parents parents(const FrameContext& frame);
    // The children of a parent row that its overlay connects, into `points_`.
    void gather_children(const FrameContext& frame, const ChildRows& children, std::size_t row);
    void draw_plot(const FrameContext& frame, const ChildRows& children, std::size_t row,
                   StrokeState& strokes);
    void draw_surface(const FrameContext& frame, const ChildRows& children, std::size_t row);

    // The frame under way: its parents, and its units of links, plots and surfaces, in order.
    Parents slicing_;
    std::size_t link_units_ = 0, plot_units_ = 0, surface_units_ = 0;

    // Working storage kept from frame to frame.
    std::vector<std::int64_t> dynamic_parent_ids_;
    std::vector<OverlayPoint> points_;
    SurfaceMesher mesher_;
};

}  // namespace solvane
