#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <vector>

#include "core/camera/orbit_camera.h"
#include "core/records/node.h"
#include "gl/render/geometry.h"
#include "gl/render/interactive_sketch.h"
#include "gl/render/point_batch.h"
#include "gl/render/render_pass.h"

namespace solvane {

// The nodes' glyphs. A changed scene is drawn node by node, culled to the view and cut at the
// draw limit; a scene that stayed the same for a second frame is compiled into retained lists,
// which later frames replay as long as nothing they were compiled for changes. The camera is not
// part of the lists, so orbiting replays them: each list holds a run of consecutive nodes and
// the ball around them, and a replay calls, in scene order, the lists whose ball is in view.
//
// A full frame may be drawn in slices of runs of nodes (a retained list each, or as many rows
// drawn directly), so that a large scene never holds the window for the whole frame.
//
// An interactive frame, drawn while the view moves, draws the glyphs that are small on screen
// cheaply: the tiniest as points, the small ones with coarse shapes, the specks not at all. It
// never touches the retained list. What it needs of each glyph is kept per scene in a compact
// table, so that the drag frames of a large scene read only the nodes they draw.
class NodePass final : public RenderPass {
  public:
    // Nodes per retained list: enough that calling the lists costs nothing beside drawing them,
    // few enough that a view of part of the scene skips most of them.
    static constexpr std::size_t CHUNK_NODES = 512;

    void initialize() override;
    void release() override;
    void draw(const FrameContext& frame) override;
    // A unit is a run of nodes: a retained list replayed or compiled, or as many scene rows
    // drawn directly.
    [[nodiscard]] std::size_t begin_slices(const FrameContext& frame) override;
    void draw_slice(const FrameContext& frame, std::size_t first, std::size_t last) override;
    void end_slices(const FrameContext& frame) override;

  private:
    // What the retained list was compiled for.
    struct FrameKey {
        std::uint64_t scene_revision = 0;
        std::uint64_t assets_revision = 0;
        bool show_hidden = false;
        std::optional<std::int64_t> draw_limit;
        std::optional<std::uint64_t> dynamic_revision;  // the animated nodes left out
        friend bool operator==(const FrameKey&, const FrameKey&) = default;
    };

    [[nodiscard]] static FrameKey key_of(const FrameContext& frame);
    // Readies the lists of a compiling frame: the rows they will hold, the torus lists made.
    void begin_compile(const FrameContext& frame);
    // Compiles the run starting at this index of the rows, and calls it when it is in view.
    void compile_run(const FrameContext& frame, std::size_t first,
                     const std::array<Plane, 6>* planes);
    // The nodes of an interactive frame; the number drawn, points and coarse shapes included.
    std::size_t draw_interactive(const FrameContext& frame, const std::array<Plane, 6>& planes);
    // The glyphs of the interactive frame found to want coarse shapes, within the budget; the
    // number drawn, as shapes or points.
    std::size_t draw_coarse(const FrameContext& frame);
    [[nodiscard]] static SketchEntry sketch_entry(const FrameContext& frame, std::size_t row,
                                                  const Node& n);
    // The animated nodes, drawn directly over the retained list that leaves them out.
    static void draw_dynamic(const FrameContext& frame, const std::array<Plane, 6>* planes);
    static void draw_node(const FrameContext& frame, const Node& node, const float* gl_matrix,
                          ShapeDetail detail = ShapeDetail::Full);

    // A retained list and the ball that holds every glyph it draws.
    struct Chunk {
        unsigned list = 0;
        Point3 centre{};
        double radius = 0.0;
    };
    // The lists of [first, last) in view, in scene order; the number called.
    [[nodiscard]] std::size_t replay(const std::array<Plane, 6>* planes, std::size_t first,
                                     std::size_t last) const;
    void release_chunks();

    // How the full frame under way draws its nodes, decided when it begins.
    enum class Drawing { Replay, Compile, Immediate };
    struct Slicing {
        Drawing drawing = Drawing::Immediate;
        FrameKey key;
        std::vector<std::size_t> rows;  // compiling: the rows the lists hold, in scene order
        std::int64_t counted = 0;       // drawing directly: nodes counted against the limit
        std::size_t drawn = 0;          // drawing directly: nodes drawn
        std::size_t lists_called = 0;   // replaying or compiling: lists in view called
    };

    Slicing slicing_;
    // The ball around the glyphs of each run of CHUNK_NODES scene rows that a frame of `key`
    // draws, found by the last frame drawing them directly: an interactive frame of the same
    // scene passes over the runs out of view instead of culling their nodes one by one.
    struct RowRun {
        Point3 centre{};
        double radius = 0.0;
        bool any = false;  // some glyph of the run is drawn
    };
    std::vector<RowRun> row_runs_;
    std::optional<FrameKey> row_runs_key_;
    std::vector<Chunk> chunks_;
    std::optional<FrameKey> compiled_key_;
    std::optional<FrameKey> previous_key_;
    // The videos the list draws: a replay tells the media they are still shown.
    std::set<std::int64_t> baked_videos_;
    SketchTable sketches_{CHUNK_NODES};
    std::optional<FrameKey> sketches_key_;
    struct CoarseGlyph {
        double radius_px = 0.0;
        SketchEntry entry;
    };
    std::vector<CoarseGlyph> coarse_;  // kept between interactive frames for its storage
    PointBatch points_;                // kept between interactive frames for its storage
};

}  // namespace solvane
