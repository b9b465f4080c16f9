#include "gl/render/interactive_sketch.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/spatial/geometry_data.h"
#include "gl/render/point_batch.h"

namespace solvane {

namespace {

// Bounding-ball radii on screen, in framebuffer pixels: an interactive frame draws the glyphs
// below the first as points when they are solid there, and those below the second with their
// coarse shapes.
constexpr double POINT_RADIUS_PX = 0.5 * PointBatch::MAX_POINT_PIXELS;
constexpr double COARSE_RADIUS_PX = 12.0;
// Below this, a glyph too thin or hollow to be a point is left out: the full frame shows a speck
// of it at most.
constexpr double SPECK_RADIUS_PX = 1.5;
// A solid whose inner ball reaches this far on screen covers the centre of the pixel its centre
// falls in.
constexpr double HALF_PIXEL_DIAGONAL = 0.7072;

// The widest odd point about a glyph's centre whose every pixel lies within a pixel of one the
// glyph's inner ball covers: the point never shows the glyph where the full frame shows nothing.
int widest_safe_point(double inner_px) {
    const int half = static_cast<int>(1.0 + (inner_px - HALF_PIXEL_DIAGONAL) / std::numbers::sqrt2);
    return 2 * half + 1;
}

}  // namespace

float sketch_inner_scale(const Node& n, const Mat34& m, bool textured) {
    const bool plain =
        n.type != NODE_TYPE_GRID && n.geometry != GEO_POINT && n.geometry != GEO_MESH && !textured;
    if (!plain) return -1.0f;
    const auto axes = m.leftCols<3>().colwise().squaredNorm().eval();
    const double flattest =
        axes.maxCoeff() > 0.0 ? std::sqrt(axes.minCoeff() / axes.maxCoeff()) : 0.0;
    return static_cast<float>(shape_inner_radius(n.geometry) * flattest);
}

Sketch sketch_of(const SketchEntry& entry, double depth, double radius_px) {
    if (entry.inner_scale < 0.0f || depth <= entry.radius || radius_px >= COARSE_RADIUS_PX)
        return {Sketch::Full};
    const Sketch no_point{radius_px < SPECK_RADIUS_PX ? Sketch::Nothing : Sketch::Coarse};
    if (radius_px >= POINT_RADIUS_PX) return no_point;
    const double inner_px = radius_px * entry.inner_scale;
    if (inner_px < HALF_PIXEL_DIAGONAL) return no_point;
    // About the glyph's own width, odd so that the point is centred on its pixel.
    const int width = 2 * static_cast<int>(radius_px) + 1;
    return {Sketch::Point, std::min(width, widest_safe_point(inner_px))};
}

Sketch sketch_over_budget(const SketchEntry& entry, double radius_px) {
    const double inner_px = radius_px * entry.inner_scale;
    if (inner_px < HALF_PIXEL_DIAGONAL) return {Sketch::Nothing};
    return {Sketch::Point, std::min(PointBatch::MAX_POINT_PIXELS, widest_safe_point(inner_px))};
}

void SketchTable::clear() {
    entries_.clear();
    run_first_.clear();
}

void SketchTable::add(const SketchEntry& entry) {
    const std::size_t run = entry.row / run_rows_;
    while (run_first_.size() <= run)
        run_first_.push_back(static_cast<std::uint32_t>(entries_.size()));
    entries_.push_back(entry);
}

void SketchTable::finish(std::size_t rows) {
    const std::size_t runs = (rows + run_rows_ - 1) / run_rows_;
    while (run_first_.size() <= runs)
        run_first_.push_back(static_cast<std::uint32_t>(entries_.size()));
}

std::span<const SketchEntry> SketchTable::run(std::size_t run) const {
    if (run + 1 >= run_first_.size()) return {};
    return std::span(entries_).subspan(run_first_[run], run_first_[run + 1] - run_first_[run]);
}

}  // namespace solvane
