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
#include "gl/render/point_batch.h"
#include "gl/render/render_pass.h"

namespace solvane {

// The nodes' glyphs. A changed scene is drawn node by node, culled to the view and cut at the
// draw limit; a scene that stayed the same for a second frame is compiled into retained lists,
// which later frames replay as long as nothing they were compiled for changes. The camera is not
// part of the lists, so orbiting replays them: each list holds a run of consecutive nodes and
// the ball around them, and a replay calls, in scene order, the lists whose ball is in view.
//
// An interactive frame, drawn while the view moves, walks the nodes like a changed scene but
// draws the glyphs that are small on screen cheaply: the tiniest as points, the small ones with
// coarse shapes. It never touches the retained list.
class NodePass final : public RenderPass {
  public:
    void initialize() override;
    void release() override;
    void draw(const FrameContext& frame) override;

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

    void compile(const FrameContext& frame, const FrameKey& key);
    // Draws the nodes in scene order, leaving out those outside the planes when there are any,
    // and collects the video ids drawn when asked; the number drawn.
    static std::size_t draw_nodes(const FrameContext& frame, const std::array<Plane, 6>* planes,
                                  std::set<std::int64_t>* videos = nullptr,
                                  std::span<const char> skip = {});
    // The nodes of an interactive frame; the number drawn, points and coarse shapes included.
    std::size_t draw_interactive(const FrameContext& frame, const std::array<Plane, 6>& planes);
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
    // The lists in view, in scene order; the number called.
    [[nodiscard]] std::size_t replay(const std::array<Plane, 6>* planes) const;
    void release_chunks();

    std::vector<Chunk> chunks_;
    std::optional<FrameKey> compiled_key_;
    std::optional<FrameKey> previous_key_;
    // The videos the list draws: a replay tells the media they are still shown.
    std::set<std::int64_t> baked_videos_;
    PointBatch points_;  // kept between interactive frames for its storage
};

}  // namespace solvane
