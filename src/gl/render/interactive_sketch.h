#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/records/node.h"
#include "core/spatial/topology.h"

namespace solvane {

// How a glyph of an interactive frame is drawn: as a point of `point_pixels`, with its coarse or
// its full shape, or not at all.
struct Sketch {
    enum Kind { Point, Coarse, Full, Nothing } kind;
    int point_pixels = 0;
};

// What an interactive frame needs of a glyph to sketch it, without reading its node: a large
// scene's nodes lie scattered in memory, and a drag frame that read a million of them to find
// the few thousand worth drawing would hold the window for half a second.
struct SketchEntry {
    std::array<double, 3> centre{};
    float radius = 0.0f;       // the bounding ball, its longest axis
    float cull_radius = 0.0f;  // the ball it is culled by
    std::uint32_t row = 0;
    // The fraction of the bounding ball its shape surely covers, the flattest axis counted;
    // negative for a glyph always drawn with its full shape (grids, points, meshes, textures).
    float inner_scale = -1.0f;
};

// Coarse shapes an interactive frame draws at most: each costs the software rasteriser tens of
// microseconds of vertex work, and a large scene seen whole has tens of thousands of glyphs of
// that size. The largest on screen keep their shapes; the others are drawn as the widest point
// inside them, or left out when their shape is too thin to hold one.
inline constexpr std::size_t INTERACTIVE_COARSE_BUDGET = 2000;

[[nodiscard]] float sketch_inner_scale(const Node& n, const Mat34& m, bool textured);

// From the glyph's bounding-ball radius on screen and its depth. Most glyphs of a large scene
// are specks: they are told apart first.
[[nodiscard]] Sketch sketch_of(const SketchEntry& entry, double depth, double radius_px);

// A glyph over the coarse budget, as a point inside it when its shape is solid enough there.
[[nodiscard]] Sketch sketch_over_budget(const SketchEntry& entry, double radius_px);

// The glyphs a frame of one scene draws, in scene order, grouped by runs of `run_rows` scene
// rows, kept for the interactive frames of that scene.
class SketchTable {
  public:
    explicit SketchTable(std::size_t run_rows) : run_rows_(run_rows) {}

    void clear();
    // Entries come in increasing rows.
    void add(const SketchEntry& entry);
    // Every run of a scene of `rows` rows is added.
    void finish(std::size_t rows);
    [[nodiscard]] std::span<const SketchEntry> run(std::size_t run) const;
    [[nodiscard]] std::size_t runs() const {
        return run_first_.empty() ? 0 : run_first_.size() - 1;
    }

  private:
    std::size_t run_rows_;
    std::vector<SketchEntry> entries_;
    std::vector<std::uint32_t> run_first_;  // the first entry of each run, and the end
};

}  // namespace solvane
