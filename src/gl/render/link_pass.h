#pragma once

#include <cstddef>

#include "core/base/point.h"
#include "core/records/node.h"
#include "gl/render/render_pass.h"

namespace solvane {

// Links between nodes: plain lines with round caps, textured prisms, and glyphs stretched from
// one end to the other. Drawn every frame outside the retained node list, since their ends move
// with the nodes they join.
class LinkPass final : public RenderPass {
  public:
    void draw(const FrameContext& frame) override;
    // The links of the scan's link rows [first, last), each with the state it sets itself, so
    // that a frame drawn in slices draws them as a frame drawn at once.
    static void draw_rows(const FrameContext& frame, std::size_t first, std::size_t last);

  private:
    static void draw_line(const Node& link, const Point3& a, const Point3& b);
    static void draw_prism(const FrameContext& frame, const Node& link, const Point3& a,
                           const Point3& b);
    static void draw_glyph(const FrameContext& frame, const Node& link, const Point3& a,
                           const Point3& b);
};

}  // namespace solvane
