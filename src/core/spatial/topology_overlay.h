#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

#include "core/base/point.h"
#include "core/records/node.h"

namespace solvane {

struct SceneTransforms;

// The overlays of Plot and Surface parents: a polyline through a Plot node's children and a quad
// mesh through a Surface node's children, drawn from the children's world positions. What to
// connect, and in which order, is decided here; the renderer only issues the vertices.

// These parent ids (increasing) with the rows of their children in scene order; a parent without
// children has no entry. Links are no one's children here, and neither are roots (parent id 0)
// nor nodes that name themselves.
using ChildRows = std::unordered_map<std::int64_t, std::vector<std::size_t>>;
[[nodiscard]] ChildRows child_rows_by_parent(const NodeList& nodes,
                                             std::span<const std::int64_t> parent_ids);
// The ids of the Plot and Surface parent rows, increasing and once each, into `out`.
void overlay_parent_ids(const NodeList& nodes, std::span<const std::size_t> plots,
                        std::span<const std::size_t> surfaces, std::vector<std::int64_t>& out);

// A child an overlay connects.
struct OverlayPoint {
    const Node* node = nullptr;  // its colour
    Point3 position{};           // where it is drawn
    Point2 key{};                // its own translate_x and translate_y: its place on a surface
};

// The children of `rows` an overlay connects: those shown (hidden ones only when hidden nodes
// are shown), in scene order, at their world positions; a row the transforms do not cover yet
// stands at its raw translate.
[[nodiscard]] std::vector<OverlayPoint> overlay_points(const NodeList& nodes,
                                                       const SceneTransforms& transforms,
                                                       std::span<const std::size_t> rows,
                                                       bool show_hidden);
// The same into `out`, whose storage is reused.
void overlay_points(const NodeList& nodes, const SceneTransforms& transforms,
                    std::span<const std::size_t> rows, bool show_hidden,
                    std::vector<OverlayPoint>& out);

// A Plot parent's line width and dot size in pixels: those of a line link of the same ratio.
[[nodiscard]] double plot_line_width(double ratio);

// One cell of a surface: indices into the points at (x0, y0), (x1, y0), (x1, y1), (x0, y1), and
// its unit normal ((0, 0, 1) for a degenerate cell).
struct SurfaceQuad {
    Point3 normal{};
    std::array<std::size_t, 4> corners{};
};

// The surface cells through a Surface parent's children. Each child is keyed by its own
// translate_x and translate_y rounded to six decimals (a later child replaces an earlier one of
// the same key; a key that is not finite is left out); the distinct keys make the columns and rows
// of a lattice, and every cell whose four corners are all present becomes a quad, row by row from
// the lowest y, each row from the lowest x. Walks the keys present, not the whole lattice, so
// scattered children cost n log n.
[[nodiscard]] std::vector<SurfaceQuad> surface_quads(std::span<const OverlayPoint> points);

// The same, keeping its working storage from one call to the next: a frame's surfaces then
// allocate nothing once the largest has been seen.
class SurfaceMesher {
  public:
    // Valid until the next call.
    const std::vector<SurfaceQuad>& quads(std::span<const OverlayPoint> points);

  private:
    struct Keyed {
        double x = 0.0, y = 0.0;
        std::size_t point = 0;
    };
    struct Cell {
        std::size_t row = 0, column = 0;
        std::size_t point = 0;
    };
    std::vector<Keyed> keyed_;
    std::vector<double> xs_;
    std::vector<Cell> cells_;
    std::vector<std::size_t> row_starts_;
    std::vector<SurfaceQuad> quads_;
};

}  // namespace solvane
