#pragma once

#include <QElapsedTimer>
#include <QImage>
#include <QOpenGLWidget>
#include <QPoint>
#include <QRect>
#include <QSet>
#include <QSize>
#include <QString>
#include <QTimer>
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/camera/frame_pacing.h"
#include "core/camera/orbit_camera.h"
#include "core/editing/gizmo_drag.h"
#include "core/import/mesh_loader.h"
#include "core/records/node.h"
#include "gl/common/command_guard.h"
#include "gl/common/command_registry.h"
#include "gl/common/view_settings.h"
#include "gl/media/media_textures.h"
#include "gl/render/badge_pass.h"
#include "gl/render/camera_matrices.h"
#include "gl/render/frame_slicer.h"
#include "gl/render/frame_stats.h"
#include "gl/render/geometry.h"
#include "gl/render/legend_pass.h"
#include "gl/render/scene_scan.h"
#include "gl/render/settled_frame.h"
#include "gl/render/tag_pass.h"
#include "gl/view/image_request.h"
#include "gl/view/view_camera.h"
#include "gl/view/view_input.h"

namespace solvane {

class MapLegend;
class PickPass;
class RenderPass;
class Scene;
class SceneAssets;
class SceneDocument;
struct AnimatedNodes;
struct AnimatedRows;
struct DocumentChange;
struct FrameContext;
struct GizmoHandles;

// The 3D view: shows the document's scene and has its render passes draw it with the
// fixed-function pipeline. Its parts have their own units: the camera (ViewCamera, through
// view_camera()), the input (ViewInput: keys, clicks, drags, Draw Mode, through input()), the
// commands its keys run (a CommandRegistry shared with the window's menus and help), and the
// document's meshes and texture folder (SceneAssets), which it follows into its GL context.
class Viewport : public QOpenGLWidget {
    Q_OBJECT

  public:
    explicit Viewport(QWidget* parent = nullptr);
    ~Viewport() override;

    // What the window chooses for the view. Each setter repaints only when the value changes.
    [[nodiscard]] const ViewSettings& settings() const { return settings_; }
    void set_display(DisplayToggle toggle, bool on);
    // Any other choice of the settings: `set_setting(&ViewSettings::uniform_scale, true)`.
    template <typename T, typename Value = T>
    void set_setting(T ViewSettings::*field, Value&& value) {
        T next(std::forward<Value>(value));
        if (settings_.*field == next) return;
        settings_.*field = std::move(next);
        _settings_changed();
    }
    // The longest full frame still drawn while the view moves (100 ms unless set).
    void set_interactive_budget_ms(double budget) { pacing_.set_budget_ms(budget); }
    // How a full frame longer than a slice is drawn while Fast Interaction is on: a slice per
    // turn of the event loop, the picture before staying on screen until it is whole
    // (viewport_slices.cpp).
    void set_frame_slicing(const FrameSlicing& slicing) { slicing_ = slicing; }
    // Whether a full frame is being drawn in slices.
    [[nodiscard]] bool drawing_full_frame() const { return building_key_.has_value(); }

    // The scene to show: the document's, followed through its changes from now on. The view
    // never changes the scene's records itself except through the document (drags).
    void set_document(SceneDocument* document);
    // The mapping legends painted over the frame while show_legend is on.
    void set_legend(const MapLegend* legend);
    [[nodiscard]] const LegendPass& legend_pass() const { return legend_pass_; }
    // Where a failing gesture, key or timer of the view is reported besides the console (the
    // window's status bar and Messages).
    void set_failure_report(CommandGuard::Report report) { guard_.set_report(std::move(report)); }
    // Starts over on the same scene: framing, default cameras with "Main" active, no draw limit.
    void reset_view();
    [[nodiscard]] const Scene& scene() const { return *scene_; }
    [[nodiscard]] std::optional<Point3> world_position(std::int64_t id);

    // The document's meshes and texture folder, which the view follows (none before a
    // document); the textures it loaded from the folder, in its own GL context.
    [[nodiscard]] const SceneAssets& assets() const;
    [[nodiscard]] const MediaTextures& media() const { return media_; }

    // Both replace `path` only once the PNG is whole; a failure keeps the previous file and
    // throws an Error naming the file and the reason.
    void save_screenshot(const QString& path);
    void export_png(const QString& path, int width, int height);
    // The view drawn off screen at the request's size and camera (viewport_image.cpp): the
    // picture, or nothing when the progress callback cancelled. The view's own frames and
    // settings are left as they were. Throws an Error for a request out of range.
    [[nodiscard]] std::optional<QImage> render_image(const ImageRequest& request,
                                                     const ImageProgress& progress = {});

    [[nodiscard]] std::optional<std::int64_t> draw_limit() const { return draw_limit_; }
    [[nodiscard]] const FrameStats& frame_stats() const { return stats_; }
    // Tag labels that would overlap one painted before them are left out (View menu).
    void set_declutter_labels(bool on) {
        tag_pass_.set_declutter(on);
        update();
    }
    [[nodiscard]] const TagPass& tag_pass() const { return tag_pass_; }
    // The subtree-size badges of the document's collapsed nodes, painted with the labels.
    [[nodiscard]] const BadgePass& badge_pass() const { return badge_pass_; }
    [[nodiscard]] bool is_animating() const { return repaint_timer_.isActive(); }
    // Whether the last frame was the cheaper picture drawn while the view moves.
    [[nodiscard]] bool interactive_frame_shown() const { return interactive_shown_; }

    // The camera: its rigs, saved views, fly mode and smoothing. Switching camera or fly mode
    // repaints the view and emits cameraChanged / flyModeChanged.
    [[nodiscard]] ViewCamera& view_camera() { return camera_; }
    [[nodiscard]] const ViewCamera& view_camera() const { return camera_; }
    // Brings the camera to a point from a distance that fits the radius in the view.
    void focus_on(const Point3& point, double radius = 1.0);
    void focus_on_node(const Node& node);
    [[nodiscard]] double bound_radius(const Node& node);

    // Keys, mouse gestures, handle drags and Draw Mode, with the gesture under way.
    [[nodiscard]] ViewInput& input() { return input_; }
    [[nodiscard]] const ViewInput& input() const { return input_; }

    // The commands the key handler runs: the view's own until the window hands over the
    // registry it shares with its menus and help (the view's commands are added to it).
    void set_commands(CommandRegistry& registry);
    [[nodiscard]] CommandRegistry& commands() const { return *commands_; }

    // Colour-ID picking: the scene drawn off screen with each node in a colour that encodes its
    // id. Points are logical pixels from the top left. The node under a point, or null; and every
    // id drawn inside the rectangle spanned by two corners given in any order, whether or not a
    // node has it.
    [[nodiscard]] NodePtr _pick_node(double x, double y);
    [[nodiscard]] QSet<qint64> _pick_nodes_in_rect(double x1, double y1, double x2, double y2);

  signals:
    void glInitialized();
    // A texture of the folder turned out unusable after it loaded (see MediaTextures).
    void texturesDropped();
    void fpsUpdated(float fps);
    void cameraChanged(int index);
    void flyModeChanged(bool on);
    void nodeClicked(qint64 id);
    void nodeClickedAdditive(qint64 id);
    void nodeLinkActivated(qint64 id);
    void nodesSelected(const QSet<qint64>& ids);
    void nodesSelectedAdditive(const QSet<qint64>& ids);
    void drawLimitChanged(int visible, int total);
    void drawModeChanged(bool on);
    void drawStampRequested(float x, float y);
    void drawStrokeFinished();
    // The view started or stopped showing interactive frames.
    void interactiveFrameChanged(bool interactive);
    // How much of the full frame being drawn in slices is done; 100 once it is whole or no
    // longer drawn.
    void fullFrameProgress(int percent);

  protected:
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void leaveEvent(QEvent* event) override;

  private:
    template <typename T>
    void _change(T& field, T value) {
        if (field == value) return;
        field = std::move(value);
        update();
    }

    // Scene state (viewport.cpp).
    // After a setting changed: the scene takes the glyph scale and floor; a repaint.
    void _settings_changed();
    void _apply_glyph_scale();
    void _update_timer();
    const SceneScan& _scan();
    std::vector<std::int64_t> _animate_rates(double dt_ms);
    // Rates a channel wrote into animated nodes the scan did not find; their transforms are
    // refreshed in place. Whether any moved.
    bool _animate_channel_rates(double dt_ms);
    void _register_commands(CommandRegistry& registry);
    // Runs an entry point's work through the view's guard; false when it failed.
    bool _run_guarded(const char* what, const std::function<void()>& action) {
        return guard_.run(what, action);
    }
    // The rows the channels change, kept by the document (call only while something animates).
    [[nodiscard]] const AnimatedRows& _animated_rows() const;
    // What the channels animate: the document's sets (none before a document).
    [[nodiscard]] const AnimatedNodes& _animated() const;
    // After a channel frame was written into the nodes: refreshes what it moved and repaints,
    // leaving the retained list of everything else alone.
    void _channel_frame_written();
    // Removed nodes leave the highlighted selection at once.
    void _forget_removed_selection();
    // The scene to show, started over: framing, default cameras, no draw limit.
    void _show_scene(std::shared_ptr<Scene> scene);
    // Following the document's assets: a mesh compiled into the context (when there is one
    // yet), the texture folder loaded again.
    void _follow_assets();
    void _add_mesh(std::int64_t mesh_id);
    void _load_texture_folder();
    // Runs GL work outside a frame with the context current, when there is one yet.
    void _with_context(const std::function<void()>& action);

    // Frames (viewport_frame.cpp).
    void _paint_frame();
    // Draws every eye and returns what the tag labels need of each.
    std::vector<TagEye> _draw_eyes(bool interactive);
    // Has every pass draw the frame, the scene's passes through the settled frame when it
    // applies.
    void _draw_passes(const FrameContext& frame);
    // Some label may show: tags are on, a node is pinned, or a node the channels change is.
    [[nodiscard]] bool _tags_to_draw();
    void _paint_tags(std::span<const TagEye> eyes);
    // The badges of collapsed nodes over the frame or an image (viewport_badges.cpp).
    void _paint_badges(QPaintDevice& device, std::span<const TagEye> eyes);
    // What the passes need for a frame of this many logical pixels: the view or one eye.
    [[nodiscard]] FrameContext _frame_context(QSize eye_size, std::optional<bool> left_eye,
                                              bool interactive = false);
    void _release_gl();
    void _on_context_destroyed();
    // Whether the frame starting now is interactive; notes what moved since the last one.
    [[nodiscard]] bool _begin_paced_frame(double now_ms, bool rates_moved);
    // A frame still being drawn in slices has no cost yet.
    void _end_paced_frame(bool interactive, std::optional<double> took_ms);
    // The view's picture as a full frame, whatever is moving.
    [[nodiscard]] QImage _grab_full_frame();
    // What the settled frame of this frame would show.
    [[nodiscard]] SettledFrame::Key _settled_key(const FrameContext& frame) const;

    // Full frames in slices (viewport_slices.cpp).
    void _setup_slicing();
    [[nodiscard]] bool _slices_full_frames() const;
    // Begins drawing the frame into the settled frame's second target and draws the first slice.
    void _start_sliced_frame(const FrameContext& frame, const SettledFrame::Key& key);
    void _draw_slice(const FrameContext& frame, double spent_ms = 0.0);
    // The next slice, from the event loop: the frame's state loaded anew, or the frame dropped
    // when what it shows has changed since it began.
    void _continue_sliced_frame();
    // Whether a frame was being drawn.
    bool _drop_sliced_frame();
    // Input drops the frame being drawn; the repaint it asks for begins it again.
    void _drop_sliced_frame_on(const QEvent& event);
    void _report_progress(int percent);

    // Off-screen images (viewport_image.cpp): every tile of the image; false when cancelled.
    bool _draw_image_tiles(QImage& image, const CameraRig& rig, const ImageRequest& request,
                           const ImageProgress& progress, std::optional<CameraMatrices>& whole);

    // Camera (viewport_camera.cpp).
    void _hook_camera();
    [[nodiscard]] NodePtr _follow_node() const;
    // A navigation step that glides keeps the repaint timer going.
    void _after_navigation(bool gliding);
    void _follow_step();
    void _frame_on_load();
    [[nodiscard]] Point3 _rendered_radii(const Node& node);
    // The world position, or the raw translate of a node the scene does not place.
    [[nodiscard]] Point3 _position_of(const Node& node);
    void _snap_pivot();

    // Picking (viewport_picking.cpp).
    [[nodiscard]] QSize _pick_framebuffer_size(int width) const;
    // The ids under a block of framebuffer pixels (rows from the bottom) of the view or one
    // stereo eye, row by row; 0 where no node is.
    [[nodiscard]] std::vector<std::int64_t> _run_pick(int width, std::optional<bool> left_eye,
                                                      QRect block);

    // The draw limit's keys (view_commands.cpp).
    void _step_draw_limit(double factor);

    friend class ViewInput;

    ViewSettings settings_;
    std::shared_ptr<Scene> scene_;
    SceneDocument* document_ = nullptr;
    CommandGuard guard_{"[Viewport]", {}, " failed: "};
    // The view's own registry, until set_commands hands over the shared one.
    std::unique_ptr<CommandRegistry> own_commands_;
    CommandRegistry* commands_ = nullptr;
    std::optional<SceneScan> scan_;

    GeoRenderer geo_;
    MediaTextures media_;
    std::uint64_t assets_revision_ = 0;
    std::optional<std::int64_t> draw_limit_;
    FrameStats stats_;
    // Every pass, in drawing order: all are initialised and released with the GL context, and
    // every frame (every eye of a stereo frame) goes through them all.
    std::vector<std::unique_ptr<RenderPass>> passes_;
    std::size_t scene_passes_ = 0;  // the first passes: what the settled frame keeps
    SettledFrame settled_;
    bool composited_ = false;       // the last frame drew over the settled frame
    double settled_cost_ms_ = 0.0;  // what drawing the settled frame took
    FrameSlicing slicing_;
    FrameSlicer slicer_;
    std::optional<SettledFrame::Key> building_key_;  // of the full frame drawn in slices
    QTimer slice_timer_;
    int shown_progress_ = 100;
    PickPass* pick_pass_ = nullptr;  // one of the passes, asked for picks between frames
    LegendPass legend_pass_;
    const MapLegend* legend_ = nullptr;
    TagPass tag_pass_;      // painted over the frame, after every pass of every eye
    BadgePass badge_pass_;  // after the labels

    QElapsedTimer clock_;
    double last_tick_ms_ = 0.0;
    QElapsedTimer fps_clock_;
    int fps_frames_ = 0;
    QTimer repaint_timer_;

    // Interactive frames: what moved since the last frame, and the full frame owed after them.
    FramePacing pacing_;
    QTimer settle_timer_;
    bool input_motion_ = false;  // a drag, a wheel step or a channel frame since the last frame
    bool key_input_ = false;     // a key since the last frame: motion if the camera moved
    std::optional<CameraRig> drawn_camera_;
    bool full_frame_required_ = false;
    bool interactive_shown_ = false;

    ViewCamera camera_;

    // The matrices of the last single-eye frame: what hover, handle drags and Draw Mode's rays
    // project with. None before the first frame and in stereo.
    std::optional<CameraMatrices> kept_matrices_;
    ViewInput input_{*this};
};

}  // namespace solvane
