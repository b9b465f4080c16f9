#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>

#include "core/camera/orbit_camera.h"
#include "core/editing/gizmo_drag.h"
#include "gl/render/camera_matrices.h"
#include "gl/render/frame_stats.h"
#include "gl/common/view_settings.h"

namespace solvane {

class GeoRenderer;
class MediaTextures;
class Scene;
struct SceneScan;

// What a pick frame reads back: a block of the framebuffer it draws, rows from the bottom.
struct PickBlock {
    QSize framebuffer;     // device pixels of the eye drawn
    QRect block;           // the pixels read, inside the framebuffer
    unsigned return_to{};  // the framebuffer bound again afterwards: the widget's own
};

// The nodes a channel animation changes, drawn directly every frame while the rest of the scene
// stays in the retained list; `revision` moves on whenever the set does.
struct DynamicRows {
    std::uint64_t revision = 0;
    std::span<const std::size_t> rows;  // scene rows, increasing
    std::span<const char> flags;        // per scene row: non-zero when dynamic
};

// The transform handles on the selected node, drawn last of the scene content.
struct GizmoHandles {
    GizmoMode mode = GizmoMode::Move;
    GizmoFrame frame{};
    std::optional<int> active{};  // the axis dragged, else the one under the cursor
    bool uniform_scale = false;
};

// What the passes need to draw one frame, or one eye of a stereo frame, gathered by the view.
struct FrameContext {
    Scene& scene;
    const SceneScan& scan;
    const ViewSettings& settings;
    const CameraRig& camera;  // the live rig the frame is seen from
    GeoRenderer& shapes;      // the shape lists of the view's context
    MediaTextures& media;     // what texture ids draw with
    FrameStats& stats;
    std::uint64_t assets_revision = 0;  // moves on when meshes or textures change
    std::optional<std::int64_t> draw_limit;
    std::optional<DynamicRows> dynamic;  // while a channel animation plays and nothing limits
    QSize view_size;                     // logical pixels of the whole view
    QSize eye_size;                      // logical pixels drawn: the whole view, or one stereo eye
    std::optional<bool> left_eye;        // set in stereo
    bool interactive = false;            // the cheaper picture drawn while the view moves
    // The loaded matrices, read back to leave out what they cannot see; none draws everything.
    std::optional<CameraMatrices> culling{};
    std::optional<std::array<QPoint, 2>> rubber_band{};  // corners while a band is dragged
    std::optional<PickBlock> pick{};                     // set for a pick frame only
    std::optional<GizmoHandles> gizmo{};

    // The width to draw a line or dot of `pixels` with: as it is in a full frame, to the nearest
    // eighth of a pixel in an interactive one. Every distinct width costs the rasteriser a state
    // of its own, and a large scene's plots and links have thousands.
    [[nodiscard]] float stroke_width(double pixels) const {
        constexpr double STEPS_PER_PIXEL = 8.0;
        return static_cast<float>(
            interactive ? std::round(pixels * STEPS_PER_PIXEL) / STEPS_PER_PIXEL : pixels);
    }
};

}  // namespace solvane
