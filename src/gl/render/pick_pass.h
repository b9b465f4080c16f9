#pragma once

#include <QSize>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/camera/orbit_camera.h"
#include "gl/render/camera_matrices.h"
#include "gl/render/pick_target.h"
#include "gl/render/render_pass.h"

namespace solvane {

// Colour-ID picking: the scene drawn once more into an off-screen framebuffer, each node in a
// flat colour that encodes its id, and the pixels of a pick frame's block read back. Only what
// can reach those pixels is drawn: on a software rasteriser a whole pass over a big scene costs a
// second. Screen frames, which read nothing back, pass through it untouched.
class PickPass final : public RenderPass {
  public:
    void release() override;
    // The id colours of the pick frame's candidates, at the loaded matrices.
    void draw(const FrameContext& frame) override;
    // Draws the pick frame into the pass's framebuffer and reads its block back: the id under
    // each pixel, rows from the bottom, 0 where no node was drawn. Needs the context current.
    [[nodiscard]] std::vector<std::int64_t> read(const FrameContext& frame);

  private:
    // Where each kind of pick target may be drawn; absent planes draw everything.
    struct Culling {
        std::optional<std::array<Plane, 6>> glyphs;
        std::optional<std::array<Plane, 6>> points;
        // The frame's matrices, to leave out nodes that cover no pixel centre (not in stereo).
        std::optional<CameraMatrices> projection;
        QSize framebuffer;
    };
    // A node or grid row the pass will draw, in scene order.
    struct Candidate {
        std::size_t row = 0;
        std::int64_t solid = 0;  // the geometry drawn
        bool grid = false;
    };

    [[nodiscard]] static Culling culling(const FrameContext& frame);
    static void draw_nodes(const FrameContext& frame, const Culling& culling);
    static void draw_candidate(const FrameContext& frame, const Candidate& candidate);
    // Marks the candidates too small to cover any pixel centre.
    [[nodiscard]] static std::vector<bool> unseen(const FrameContext& frame,
                                                  const std::vector<Candidate>& candidates,
                                                  const Culling& culling);
    static void draw_links(const FrameContext& frame, const Culling& culling);

    PickTarget target_;
};

}  // namespace solvane
