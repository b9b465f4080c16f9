#pragma once

#include <QElapsedTimer>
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
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/camera/camera_smoothing.h"
#include "core/camera/orbit_camera.h"
#include "core/import/mesh_loader.h"
#include "core/records/node.h"
#include "gl/render/geometry.h"
#include "gl/view/view_settings.h"

namespace solvane {

class Scene;

// A snapshot of the camera: the live rig, the saved views, the active one and fly mode.
struct CameraState {
    CameraRig rig;
    std::vector<CameraView> cameras;
    int active = 0;
    bool fly = false;
};

// How the last frames drew the nodes; for diagnostics and tests.
struct FrameStats {
    int immediate_frames = 0;         // drawn node by node with culling
    int compiled_frames = 0;          // compiled into the retained list, then replayed
    int replayed_frames = 0;          // the retained list called as it was
    std::size_t last_drawn = 0;       // nodes drawn by the last immediate or compiling pass
    std::size_t last_pick_drawn = 0;  // nodes the last pick pass drew (links and grids aside)
};

// The 3D view: holds the live scene, draws it with the fixed-function pipeline, owns the camera
// and turns mouse and keys into camera motion, drags and signals for the window.
class Viewport : public QOpenGLWidget {
    Q_OBJECT

  public:
    explicit Viewport(QWidget* parent = nullptr);
    ~Viewport() override;

    // What the window chooses for the view. Each setter repaints only when the value changes.
    [[nodiscard]] const ViewSettings& settings() const { return settings_; }
    void set_display(DisplayToggle toggle, bool on);
    void set_selected_ids(std::unordered_set<std::int64_t> ids);
    void set_gizmo_mode(std::optional<GizmoMode> mode);
    void set_gizmo_axes(const std::array<bool, 3>& axes);
    void set_uniform_scale(bool on);
    void set_follow_selected(bool on);
    void set_stereo_separation_pct(double percent);
    void set_draw_stamp_spacing_px(double pixels);
    void set_pick_culling(bool on);

    // The scene. The list is shared with the window; the scene is rebuilt over it.
    void set_nodes(std::shared_ptr<NodeList> nodes);
    void register_node(const NodePtr& node);
    void register_nodes(const NodeList& nodes);
    void remove_nodes(const std::unordered_set<std::int64_t>& ids);
    void scene_invalidate();
    void scene_touch();
    [[nodiscard]] const NodeList& nodes() const;
    [[nodiscard]] Scene& scene() { return *scene_; }
    [[nodiscard]] std::optional<Point3> world_position(std::int64_t id);
    void refresh_animation_state();

    [[nodiscard]] double base_scale() const { return base_scale_; }
    void set_base_scale(double value);
    [[nodiscard]] bool enforce_scale_floor() const { return enforce_scale_floor_; }
    void set_enforce_scale_floor(bool on);

    // Imported meshes: the same file keeps its id; reading errors propagate.
    std::int64_t load_mesh_file(const std::filesystem::path& path);
    [[nodiscard]] std::string mesh_name(std::int64_t mesh_id) const;

    void save_screenshot(const QString& path);
    void export_png(const QString& path, int width, int height);

    [[nodiscard]] std::optional<std::int64_t> draw_limit() const { return draw_limit_; }
    [[nodiscard]] const FrameStats& frame_stats() const { return stats_; }
    [[nodiscard]] bool is_animating() const { return repaint_timer_.isActive(); }

    // Camera.
    [[nodiscard]] const CameraRig& camera() const { return live_; }
    [[nodiscard]] const CameraRig& camera_goal() const { return goal_; }
    void set_camera(std::optional<double> azimuth, std::optional<double> elevation = {},
                    std::optional<double> distance = {}, std::optional<Point3> target = {});
    [[nodiscard]] std::vector<std::string> camera_names() const;
    [[nodiscard]] int active_camera_index() const { return active_view_; }
    [[nodiscard]] bool active_camera_locked() const;
    void select_camera(int index);
    void cycle_camera(int step = 1);
    [[nodiscard]] bool fly_mode() const { return fly_mode_; }
    void set_fly_mode(bool on);
    void toggle_fly_mode() { set_fly_mode(!fly_mode_); }
    [[nodiscard]] CameraState camera_state();
    void restore_camera_state(const CameraState& state);
    void focus_on(const Point3& point, double radius = 1.0);
    void focus_on_node(const Node& node);
    [[nodiscard]] NodePtr follow_node() const;
    [[nodiscard]] double bound_radius(const Node& node);

    [[nodiscard]] double camera_smoothing_tau() const { return smoothing_tau_; }
    [[nodiscard]] std::string_view camera_smoothing_scope() const { return smoothing_scope_; }
    void set_camera_smoothing(double tau, std::optional<std::string_view> scope = {});

    // Draw Mode: left drags stamp instead of selecting. Nothing handles the stamps yet, so no key
    // arms it.
    [[nodiscard]] bool draw_mode() const { return draw_mode_; }
    void set_draw_mode(bool on);

    // Colour-ID picking: the scene drawn off screen with each node in a colour that encodes its
    // id. Points are logical pixels from the top left. The node under a point, or null; and every
    // id drawn inside the rectangle spanned by two corners given in any order, whether or not a
    // node has it.
    [[nodiscard]] NodePtr _pick_node(double x, double y);
    [[nodiscard]] QSet<qint64> _pick_nodes_in_rect(double x1, double y1, double x2, double y2);

  signals:
    void glInitialized();
    void fpsUpdated(float fps);
    void cameraChanged(int index);
    void flyModeChanged(bool on);
    void nodeClicked(qint64 id);
    void nodeClickedAdditive(qint64 id);
    void nodeLinkActivated(qint64 id);
    void nodesSelected(const QSet<qint64>& ids);
    void nodesSelectedAdditive(const QSet<qint64>& ids);
    void nodesManipulated(const QSet<qint64>& ids);
    void navParent();
    void navChild();
    void navNextSibling();
    void navPrevSibling();
    void createNode();
    void createChildNode();
    void drawLimitChanged(int visible, int total);
    void tagToggled(bool on);
    void bgToggleRequested();
    void renderModeCycleRequested();
    void quickSaveRequested();
    void gridSelectRequested();
    void escapePressed();
    void drawModeChanged(bool on);
    void drawStampRequested(float x, float y);
    void drawStrokeFinished();
    void geoCycleRequested(int step);
    void topoCycleRequested(int step);
    void colorIndexCycleRequested(int step);
    void paletteCycleRequested(int step);
    void channelPlayToggleRequested();
    void channelStopRequested();
    void hideSelectedRequested();
    void showAllRequested();
    void isolateSelectedRequested();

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

  private:
    // What the retained scene list was compiled for.
    struct FrameKey {
        std::uint64_t scene_revision = 0;
        std::uint64_t assets_revision = 0;
        bool show_hidden = false;
        std::optional<std::int64_t> draw_limit;
        friend bool operator==(const FrameKey&, const FrameKey&) = default;
    };
    // One pass over the list per scene revision.
    struct SceneScan {
        std::uint64_t revision = 0;
        std::vector<std::size_t> rate_rows;
        std::vector<std::size_t> rate_closure;  // rate rows and their descendants
        std::vector<std::size_t> link_rows;
        bool has_grid = false;
        double max_point_size = 0.0;  // pixels, of the largest point glyph
    };
    using Planes = std::array<std::array<double, 4>, 6>;
    struct CameraMatrices {
        RowMatrix4 projection, modelview;
    };
    // One pick pass: the whole view or one stereo eye, and the framebuffer pixels it reads
    // (rows from the bottom).
    struct PickPass {
        int width = 0;                 // logical pixels rendered: the view's or the eye's
        std::optional<bool> left_eye;  // set in stereo
        QRect block;
    };
    // Where each kind of pick target may be drawn; absent planes draw everything.
    struct PickCulling {
        std::optional<Planes> glyphs;
        std::optional<Planes> points;
        // The pass's matrices, to leave out nodes that cover no pixel centre (not in stereo).
        std::optional<CameraMatrices> projection;
        QSize framebuffer;
    };
    // A node or grid row the pick pass will draw, in scene order.
    struct PickCandidate {
        std::size_t row = 0;
        std::int64_t solid = 0;  // the geometry drawn
        bool grid = false;
    };

    template <typename T>
    void _change(T& field, T value) {
        if (field == value) return;
        field = std::move(value);
        update();
    }

    // Frame (viewport.cpp).
    void _paint_frame();
    void _release_gl();
    void _on_context_destroyed();
    void _update_timer();
    const SceneScan& _scan();
    std::vector<std::int64_t> _animate_rates(double dt_ms);
    // Runs an entry point's work; a failure is logged and reported as false.
    bool _run_guarded(const char* what, const std::function<void()>& action);

    // Drawing (viewport_drawing.cpp).
    void _apply_world_settings();
    void _draw_single_eye();
    void _draw_stereo();
    void _keep_camera_matrices();
    [[nodiscard]] static std::optional<CameraMatrices> _read_camera_matrices();
    // Loads a frame's projection and modelview: the whole view, or one stereo eye.
    void _load_eye_matrices(int width, int height, std::optional<bool> left_eye);
    void _draw_scene_content(bool culling);
    void _draw_nodes_retained(bool culling);
    void _compile_scene_list(const FrameKey& key);
    std::size_t _draw_nodes(const Planes* planes);
    void _draw_node(const Node& node, const float* gl_matrix);
    // A 0-255 colour field as a GL intensity; the node's colour as the current GL colour.
    [[nodiscard]] static float _channel(std::int64_t value);
    static void _set_colour(const Node& node);
    [[nodiscard]] unsigned _texture_name(std::int64_t texture_id) const;
    void _draw_axes();
    void _draw_reference_grid();
    void _draw_rubber_band();

    // Links and selection outlines (viewport_links.cpp).
    // The world positions of a link's two ends; nothing when either is missing.
    [[nodiscard]] std::optional<std::array<Point3, 2>> _link_ends(const Node& link);
    void _draw_links();
    void _draw_line_link(const Node& link, const Point3& a, const Point3& b);
    void _draw_prism(const Node& link, const Point3& a, const Point3& b);
    void _draw_glyph_link(const Node& link, const Point3& a, const Point3& b);
    void _draw_selection_outlines();
    static void _draw_selection_box(const float* gl_matrix, double lower_z, double upper_z);

    // Picking (viewport_picking.cpp).
    [[nodiscard]] QSize _pick_framebuffer_size(int width) const;
    // The RGB bytes of the pass's block, rows packed tightly.
    [[nodiscard]] std::vector<std::uint8_t> _run_pick(const PickPass& pass);
    void _ensure_pick_target(QSize size);
    void _release_pick_target();
    [[nodiscard]] PickCulling _pick_culling(const PickPass& pass);
    void _draw_pick_nodes(const PickCulling& culling);
    void _draw_pick_candidate(const PickCandidate& candidate);
    // Marks the candidates too small to cover any pixel centre.
    [[nodiscard]] std::vector<bool> _unseen_candidates(const std::vector<PickCandidate>& candidates,
                                                       const PickCulling& culling);
    void _draw_pick_links();

    // Camera (viewport_camera.cpp).
    void _snap_goal() { goal_ = live_; }
    void _finish_glide() { live_ = goal_; }
    void _adopt_direct_writes();
    void _reconcile();
    void _settle(bool two_button);
    [[nodiscard]] bool _camera_settled() const;
    void _smoothing_step(double dt_ms);
    void _flight_step(double dt_ms);
    void _follow_step();
    void _frame_on_load();
    [[nodiscard]] Point3 _rendered_radii(const Node& node);
    // The world position, or the raw translate of a node the scene does not place.
    [[nodiscard]] Point3 _position_of(const Node& node);
    void _orbit(double dx, double dy);
    void _orbit_and_zoom(double dx, double dy);
    void _snap_pivot();
    void _pan(double dx, double dy);
    void _wheel(double delta);

    // Input (viewport_input.cpp).
    void _abandon_gesture();
    void _press(QMouseEvent* event);
    void _release(QMouseEvent* event);
    void _move(QMouseEvent* event);
    void _double_click(QMouseEvent* event);
    bool _key(QKeyEvent* event);
    void _click(QPoint at, Qt::KeyboardModifiers modifiers);
    void _set_flight_anchor_from(Qt::MouseButtons buttons, QPoint at);
    void _manipulate(const std::vector<std::pair<int, double>>& changes);
    void _step_draw_limit(double factor);

    ViewSettings settings_;
    std::unique_ptr<Scene> scene_;
    double base_scale_ = 1.0;
    bool enforce_scale_floor_ = false;
    std::optional<SceneScan> scan_;

    GeoRenderer geo_;
    std::uint64_t assets_revision_ = 0;
    std::optional<std::int64_t> draw_limit_;
    unsigned scene_list_ = 0;
    std::optional<FrameKey> compiled_key_;
    std::optional<FrameKey> previous_key_;
    FrameStats stats_;
    bool compiling_ = false;

    std::optional<RowMatrix4> projection_;
    std::optional<RowMatrix4> modelview_;

    QElapsedTimer clock_;
    double last_tick_ms_ = 0.0;
    QElapsedTimer fps_clock_;
    int fps_frames_ = 0;
    QTimer repaint_timer_;

    // Meshes by id; the data is kept so that a new GL context can compile them again.
    std::int64_t next_mesh_id_ = 1;
    std::map<std::int64_t, MeshData> meshes_;
    std::map<std::filesystem::path, std::int64_t> mesh_ids_;

    CameraRig live_;
    CameraRig goal_;
    std::vector<CameraView> views_;
    int active_view_ = 0;
    bool fly_mode_ = false;
    std::optional<QPoint> flight_anchor_;
    std::optional<QPoint> flight_cursor_;
    double smoothing_tau_ = TAU_OFF;
    std::string_view smoothing_scope_ = SCOPE_COMBO;

    bool draw_mode_ = false;
    std::optional<QPoint> stroke_point_;
    QPoint last_pos_;
    QPoint press_pos_;
    std::optional<Qt::MouseButton> drag_button_;
    bool moved_ = false;
    bool two_buttons_ = false;
    bool rubber_band_ = false;
    std::optional<QPoint> band_start_;
    std::optional<QPoint> band_end_;

    unsigned pick_fbo_ = 0;
    unsigned pick_colour_ = 0;
    unsigned pick_depth_ = 0;
    QSize pick_size_;
};

}  // namespace solvane
