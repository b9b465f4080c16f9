/*
 * Draws the lines, plot strokes and surface meshes that join nodes, split into numbered units so
 * that a frame can be drawn at once, in slices, or until a time budget runs out. begin_slices must
 * come first in each frame: it stores the parent rows and the three unit counts that draw_slice
 * uses to turn a unit number into rows. Units run links first, then plots, then surfaces. For a
 * plot or surface, the parent's children are gathered into one shared point buffer, which is drawn
 * before the next parent refills it.
 */
#include "gl/render/overlay_pass.h"

#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <span>

#include "core/spatial/scene.h"
#include "core/spatial/topology.h"
#include "core/spatial/topology_overlay.h"
#include "core/spatial/visibility.h"
#include "gl/render/frame_context.h"
#include "gl/render/gl_debug.h"
#include "gl/render/node_paint.h"
#include "gl/render/scene_scan.h"
#include "gl/render/stroke_state.h"

namespace solvane {

namespace {

void vertex(const Point3& p) {
    glVertex3d(p[0], p[1], p[2]);
}

bool shown(const Node& node, const FrameContext& frame) {
    return is_shown(node, frame.settings.show_hidden);
}

// What the overlays of an interactive frame may take. A large scene seen whole has tens of
// thousands of plot lines and links, more than a drag frame can draw: it shows those that fit,
// and the full frame once the view is still shows them all.
constexpr std::chrono::milliseconds INTERACTIVE_OVERLAY_BUDGET{20};

// Links, and plot or surface parents, per unit of a frame drawn in slices.
constexpr std::size_t LINKS_PER_UNIT = 512;
constexpr std::size_t PARENTS_PER_UNIT = 256;

// Rounds up, so a partly filled last unit still counts: 513 links at 512 per unit give (513 + 511)
// / 512 = 2 units, and no links give 0.
std::size_t units_of(std::size_t count, std::size_t per_unit) {
    return (count + per_unit - 1) / per_unit;
}

}  // namespace

void OverlayPass::gather_children(const FrameContext& frame, const ChildRows& children,
                                  std::size_t row) {
    // Cleared before the lookup, so that a parent without an entry in the child rows ends with no
    // points rather than those of the parent before it.
    points_.clear();
    const NodeList& list = frame.scene.nodes();
    const auto found = children.find(list[row]->id);
    if (found == children.end()) return;
    overlay_points(list, frame.scene.transforms(), found->second, frame.settings.show_hidden,
                   points_);
}

OverlayPass::Parents OverlayPass::parents(const FrameContext& frame) {
    if (!frame.dynamic) return {frame.scan.plot_rows, frame.scan.surface_rows};
    // Channels may change an animated node's topology without a new scan.
    const std::span<const char> dynamic = frame.dynamic->flags;
    // A row past the end of the flags counts as not animated and keeps its place from the scan.
    auto is_dynamic = [&](std::size_t row) { return row < dynamic.size() && dynamic[row] != 0; };
    Parents parents;
    for (std::size_t row : frame.scan.plot_rows)
        if (!is_dynamic(row)) parents.plots.push_back(row);
    for (std::size_t row : frame.scan.surface_rows)
        if (!is_dynamic(row)) parents.surfaces.push_back(row);
    const NodeList& list = frame.scene.nodes();
    // Animated rows were dropped from both lists above, so adding them here by their present
    // topology cannot list one twice. They follow the still parents rather than keeping scene
    // order.
    for (std::size_t row : frame.dynamic->rows) {
        if (row >= list.size() || list[row]->type == NODE_TYPE_LINK) continue;
        if (list[row]->topo == TOPO_PLOT) parents.plots.push_back(row);
        if (list[row]->topo == TOPO_SURFACE) parents.surfaces.push_back(row);
    }
    return parents;
}

void OverlayPass::draw(const FrameContext& frame) {
    const std::size_t units = begin_slices(frame);
    frame.stats.last_overlay_units_left_out = 0;
    if (!frame.interactive) {
        // A frame drawn at once is one slice of all its units.
        draw_slice(frame, 0, units);
        return;
    }
    // Units are drawn one at a time so that the clock can be read between them. The first is drawn
    // whatever it costs, and since links come first, surfaces are the first to be left out.
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t unit = 0; unit < units; ++unit) {
        // What the rasteriser has queued counts: the budget is of work done, not of calls made.
        if (unit > 0 && std::chrono::steady_clock::now() - start > INTERACTIVE_OVERLAY_BUDGET) {
            frame.stats.last_overlay_units_left_out = units - unit;
            return;
        }
        draw_slice(frame, unit, unit + 1);
    }
}

std::size_t OverlayPass::begin_slices(const FrameContext& frame) {
    slicing_ = parents(frame);
    link_units_ = units_of(frame.scan.link_rows.size(), LINKS_PER_UNIT);
    plot_units_ = units_of(slicing_.plots.size(), PARENTS_PER_UNIT);
    surface_units_ = units_of(slicing_.surfaces.size(), PARENTS_PER_UNIT);
    return link_units_ + plot_units_ + surface_units_;
}

void OverlayPass::draw_slice(const FrameContext& frame, std::size_t first, std::size_t last) {
    const Parents& overlays = slicing_;
    if (first >= last) return;
    const NodeList& list = frame.scene.nodes();
    // The end row of the last unit may exceed the number of links: with 600 links, unit 1 asks for
    // rows 512 to 1024.
    for (std::size_t unit = first; unit < std::min(last, link_units_); ++unit)
        LinkPass::draw_rows(frame, unit * LINKS_PER_UNIT, (unit + 1) * LINKS_PER_UNIT);
    // A slice of links alone needs no child rows, so it ends before they are looked up.
    if (last <= link_units_) {
        check_gl("overlays");
        return;
    }
    // Only channels make the parents differ from the scan's.
    if (frame.dynamic)
        overlay_parent_ids(list, overlays.plots, overlays.surfaces, dynamic_parent_ids_);
    const ChildRows& children = frame.scan.children(
        list, frame.dynamic ? dynamic_parent_ids_ : frame.scan.overlay_parent_ids);
    // The parents of units [from, to) of those counted from `base`.
    const auto parents_of = [&](const std::vector<std::size_t>& rows, std::size_t base) {
        // Needs last > base, or the unsigned subtraction for the end would wrap; both callers
        // check this first. With 2 link units and 600 plots (3 units), the slice [4, 6) gives plot
        // units 2 to 4, clamped to rows 512 to 600, and surface unit 0.
        const std::size_t from = std::max(first, base) - base;
        const std::size_t to = last - base;
        return std::span(rows).subspan(std::min(rows.size(), from * PARENTS_PER_UNIT),
                                       std::min(rows.size(), to * PARENTS_PER_UNIT) -
                                           std::min(rows.size(), from * PARENTS_PER_UNIT));
    };
    const std::size_t plots_base = link_units_, surfaces_base = link_units_ + plot_units_;
    if (last > plots_base && first < surfaces_base) {
        const auto plots = parents_of(overlays.plots, plots_base);
        if (!plots.empty()) {
            glDisable(GL_LIGHTING);
            // One stroke state serves all the plots of the slice, and is ended before lighting
            // returns for the surfaces.
            StrokeState strokes;
            for (std::size_t row : plots) draw_plot(frame, children, row, strokes);
            strokes.end_strokes();
            glEnable(GL_LIGHTING);
        }
    }
    if (last > surfaces_base)
        for (std::size_t row : parents_of(overlays.surfaces, surfaces_base))
            draw_surface(frame, children, row);
    check_gl("overlays");
}

void OverlayPass::draw_plot(const FrameContext& frame, const ChildRows& children, std::size_t row,
                            StrokeState& strokes) {
    const Node& plot = *frame.scene.nodes()[row];
    if (!shown(plot, frame)) return;
    gather_children(frame, children, row);
    const std::vector<OverlayPoint>& points = points_;
    // A single point makes no line, so a plot with one child shows not even its dot.
    if (points.size() < 2) return;
    // GL accepts no change of line width between glBegin and glEnd, so the width is settled before
    // the strip opens.
    strokes.set_width(frame.stroke_width(plot_line_width(plot.ratio)));
    glBegin(GL_LINE_STRIP);
    for (const OverlayPoint& p : points) {
        set_node_colour(*p.node);
        vertex(p.position);
    }
    glEnd();
    glBegin(GL_POINTS);
    for (const OverlayPoint& p : points) {
        set_node_colour(*p.node);
        vertex(p.position);
    }
    glEnd();
}

void OverlayPass::draw_surface(const FrameContext& frame, const ChildRows& children,
                               std::size_t row) {
    const Node& surface = *frame.scene.nodes()[row];
    if (!shown(surface, frame)) return;
    gather_children(frame, children, row);
    const std::vector<OverlayPoint>& points = points_;
    // The quads' corners are indices into these points, so the buffer must stay as it is until the
    // last quad is drawn.
    const std::vector<SurfaceQuad>& quads = mesher_.quads(points);
    if (quads.empty()) return;
    glBegin(GL_QUADS);
    for (const SurfaceQuad& quad : quads) {
        // The normal stays current for the four corners that follow, so each quad is lit as a flat
        // face.
        glNormal3d(quad.normal[0], quad.normal[1], quad.normal[2]);
        for (std::size_t corner : quad.corners) {
            set_node_colour(*points[corner].node);
            vertex(points[corner].position);
        }
    }
    glEnd();
}

}  // namespace solvane
