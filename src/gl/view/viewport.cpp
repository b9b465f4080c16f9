#include "gl/view/viewport.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <QImage>
#include <QOpenGLContext>
#include <algorithm>
#include <cmath>
#include <exception>
#include <iostream>
#include <utility>

#include "core/base/error.h"
#include "core/spatial/rate_animation.h"
#include "core/spatial/scene.h"
#include "gl/render/gl_debug.h"

namespace solvane {

namespace {

constexpr int REPAINT_INTERVAL_MS = 33;

}  // namespace

Viewport::Viewport(QWidget* parent)
    : QOpenGLWidget(parent),
      scene_(std::make_unique<Scene>(std::make_shared<NodeList>(), base_scale_, NO_SCALE_FLOOR)),
      views_(default_camera_views(live_, CAMERA_DEFAULT_AXIS_DISTANCE)) {
    setMinimumSize(400, 300);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    repaint_timer_.setInterval(REPAINT_INTERVAL_MS);
    connect(&repaint_timer_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    clock_.start();
    fps_clock_.start();
}

Viewport::~Viewport() {
    // The base class destroys the context after this body has run: free the lists now and
    // stop its teardown signal from reaching a half-destroyed view.
    if (context() != nullptr) {
        disconnect(context(), nullptr, this, nullptr);
        makeCurrent();
        _release_gl();
        doneCurrent();
    }
}

bool Viewport::_run_guarded(const char* what, const std::function<void()>& action) {
    try {
        action();
        return true;
    } catch (const std::exception& e) {
        std::cerr << "[Viewport] " << what << " failed: " << e.what() << '\n';
    } catch (...) {
        std::cerr << "[Viewport] " << what << " failed\n";
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Settings
// ---------------------------------------------------------------------------------------------

void Viewport::set_display(DisplayToggle toggle, bool on) {
    _change(settings_.*toggled_field(toggle), on);
}

void Viewport::set_selected_ids(std::unordered_set<std::int64_t> ids) {
    _change(settings_.selected_node_ids, std::move(ids));
}

void Viewport::set_gizmo_mode(std::optional<GizmoMode> mode) {
    _change(settings_.gizmo_mode, mode);
}

void Viewport::set_gizmo_axes(const std::array<bool, 3>& axes) {
    _change(settings_.gizmo_axes, axes);
}

void Viewport::set_uniform_scale(bool on) {
    _change(settings_.uniform_scale, on);
}

void Viewport::set_follow_selected(bool on) {
    _change(settings_.follow_selected, on);
}

void Viewport::set_stereo_separation_pct(double percent) {
    _change(settings_.stereo_separation_pct, percent);
}

void Viewport::set_draw_stamp_spacing_px(double pixels) {
    _change(settings_.draw_stamp_spacing_px, pixels);
}

void Viewport::set_pick_culling(bool on) {
    _change(settings_.pick_culling, on);
}

// ---------------------------------------------------------------------------------------------
// Scene hand-over and edits
// ---------------------------------------------------------------------------------------------

const NodeList& Viewport::nodes() const {
    return scene_->nodes();
}

void Viewport::set_nodes(std::shared_ptr<NodeList> nodes) {
    if (!nodes) nodes = std::make_shared<NodeList>();
    draw_limit_.reset();
    ++assets_revision_;
    scene_ = std::make_unique<Scene>(std::move(nodes), base_scale_,
                                     enforce_scale_floor_ ? DEFAULT_SCALE_FLOOR : NO_SCALE_FLOOR);
    scan_.reset();
    compiled_key_.reset();
    previous_key_.reset();
    (void)scene_->transforms();
    _update_timer();
    _frame_on_load();
}

void Viewport::register_node(const NodePtr& node) {
    scene_->register_node(node);
    _update_timer();
    update();
}

void Viewport::register_nodes(const NodeList& nodes) {
    scene_->register_nodes(nodes);
    _update_timer();
    update();
}

void Viewport::remove_nodes(const std::unordered_set<std::int64_t>& ids) {
    std::erase_if(scene_->nodes(), [&](const NodePtr& n) { return !n || ids.contains(n->id); });
    for (std::int64_t id : ids) settings_.selected_node_ids.erase(id);
    scene_->invalidate();
    _update_timer();
    update();
}

void Viewport::scene_invalidate() {
    scene_->invalidate();
    update();
}

void Viewport::scene_touch() {
    scene_->touch();
    update();
}

std::optional<Point3> Viewport::world_position(std::int64_t id) {
    const auto p = scene_->world_pos(id);
    if (!p) return std::nullopt;
    return Point3{(*p)[0], (*p)[1], (*p)[2]};
}

void Viewport::refresh_animation_state() {
    _update_timer();
}

void Viewport::set_base_scale(double value) {
    base_scale_ = value;
    scene_->set_base_scale(value);
    update();
}

void Viewport::set_enforce_scale_floor(bool on) {
    enforce_scale_floor_ = on;
    scene_->set_scale_floor(on ? DEFAULT_SCALE_FLOOR : NO_SCALE_FLOOR);
    update();
}

const Viewport::SceneScan& Viewport::_scan() {
    if (scan_ && scan_->revision == scene_->revision()) return *scan_;
    SceneScan scan;
    scan.revision = scene_->revision();
    const NodeList& list = scene_->nodes();
    for (std::size_t row = 0; row < list.size(); ++row) {
        const Node& n = *list[row];
        if (has_rate(n)) scan.rate_rows.push_back(row);
        if (n.type == NODE_TYPE_LINK) scan.link_rows.push_back(row);
        if (n.type == NODE_TYPE_GRID) scan.has_grid = true;
        if (n.geometry == GEO_POINT && n.type != NODE_TYPE_LINK)
            scan.max_point_size = std::max(scan.max_point_size, point_glyph_size(n.ratio));
    }
    if (!scan.rate_rows.empty())
        scan.rate_closure = rows_with_descendants(scene_->transforms().eff_parent, scan.rate_rows);
    scan_ = std::move(scan);
    return *scan_;
}

std::vector<std::int64_t> Viewport::_animate_rates(double dt_ms) {
    std::vector<std::int64_t> moved;
    const NodeList& list = scene_->nodes();
    for (std::size_t row : _scan().rate_rows)
        if (advance_rates(*list[row], dt_ms)) moved.push_back(list[row]->id);
    return moved;
}

void Viewport::_update_timer() {
    bool animating = flight_anchor_.has_value() || !_camera_settled();
    if (!animating) {
        const NodeList& list = scene_->nodes();
        for (std::size_t row : _scan().rate_rows)
            if (!is_frozen(*list[row])) {
                animating = true;
                break;
            }
    }
    if (animating && !repaint_timer_.isActive()) {
        last_tick_ms_ = static_cast<double>(clock_.nsecsElapsed()) / 1e6;
        repaint_timer_.start();
    } else if (!animating) {
        repaint_timer_.stop();
    }
}

// ---------------------------------------------------------------------------------------------
// Meshes and images
// ---------------------------------------------------------------------------------------------

std::int64_t Viewport::load_mesh_file(const std::filesystem::path& path) {
    MeshData mesh = solvane::load_mesh_file(path);
    const std::filesystem::path key =
        std::filesystem::weakly_canonical(std::filesystem::absolute(path));
    auto [it, added] = mesh_ids_.try_emplace(key, next_mesh_id_);
    if (added) ++next_mesh_id_;
    const std::int64_t id = it->second;
    auto& stored = meshes_[id] = std::move(mesh);
    // Without a context yet the mesh is compiled by the first GL initialisation.
    if (context() != nullptr) {
        makeCurrent();
        geo_.setup();
        geo_.register_mesh(id, stored);
        doneCurrent();
    }
    ++assets_revision_;
    update();
    return id;
}

std::string Viewport::mesh_name(std::int64_t mesh_id) const {
    const auto it = meshes_.find(mesh_id);
    return it == meshes_.end() ? std::string() : it->second.name;
}

void Viewport::save_screenshot(const QString& path) {
    const QImage image = grabFramebuffer();
    if (image.isNull() || !image.save(path))
        throw Error("Failed to save screenshot to " + path.toStdString());
}

void Viewport::export_png(const QString& path, int width, int height) {
    double dpr = devicePixelRatioF();
    if (!(dpr > 0.0)) dpr = 1.0;
    resize(std::max(1, static_cast<int>(std::lround(width / dpr))),
           std::max(1, static_cast<int>(std::lround(height / dpr))));
    QImage image = grabFramebuffer();
    if (!image.isNull() && image.size() != QSize(width, height))
        image = image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (image.isNull() || !image.save(path))
        throw Error("Failed to save screenshot to " + path.toStdString());
}

// ---------------------------------------------------------------------------------------------
// GL entry points
// ---------------------------------------------------------------------------------------------

void Viewport::_release_gl() {
    geo_.release();
    _release_pick_target();
    if (scene_list_ != 0) glDeleteLists(scene_list_, 1);
    scene_list_ = 0;
    compiled_key_.reset();
    previous_key_.reset();
}

void Viewport::_on_context_destroyed() {
    makeCurrent();
    _release_gl();
    doneCurrent();
}

void Viewport::initializeGL() {
    _run_guarded("GL initialisation", [this] {
        // The lists belong to this context; free them while it is still current.
        connect(context(), &QOpenGLContext::aboutToBeDestroyed, this,
                &Viewport::_on_context_destroyed, Qt::UniqueConnection);
        scene_list_ = 0;
        compiled_key_.reset();
        previous_key_.reset();
        glClearColor(WORLD_DEFAULT_BG_RGB.r / 255.0f, WORLD_DEFAULT_BG_RGB.g / 255.0f,
                     WORLD_DEFAULT_BG_RGB.b / 255.0f, 1.0f);
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT0);
        const GLfloat diffuse[] = {1, 1, 1, 1}, ambient[] = {0.3f, 0.3f, 0.3f, 1},
                      specular[] = {0.5f, 0.5f, 0.5f, 1}, position[] = {1, 2, 1, 0};
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
        glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
        glLightfv(GL_LIGHT0, GL_SPECULAR, specular);
        glLightfv(GL_LIGHT0, GL_POSITION, position);
        glEnable(GL_COLOR_MATERIAL);
        glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
        glShadeModel(GL_SMOOTH);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        glEnable(GL_POINT_SMOOTH);
        glEnable(GL_LINE_SMOOTH);
        glHint(GL_POINT_SMOOTH_HINT, GL_NICEST);
        glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
        geo_.setup();
        for (const auto& [id, mesh] : meshes_) geo_.register_mesh(id, mesh);
        check_gl("GL initialisation");
    });
    emit glInitialized();
}

void Viewport::resizeGL(int w, int h) {
    _run_guarded("resize", [&] {
        h = std::max(h, 1);
        _release_pick_target();
        glViewport(0, 0, w, h);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        gluPerspective(CAMERA_FOV_Y, double(w) / h, CAMERA_NEAR, CAMERA_FAR);
        glMatrixMode(GL_MODELVIEW);
    });
}

void Viewport::paintGL() {
    try {
        _paint_frame();
    } catch (const std::exception& e) {
        std::cerr << "[Viewport] frame abandoned: " << e.what() << '\n';
    } catch (...) {
        std::cerr << "[Viewport] frame abandoned\n";
    }
    if (compiling_) {
        // A list left open would swallow every later call of this context.
        glEndList();
        compiling_ = false;
        compiled_key_.reset();
    }
    glMatrixMode(GL_MODELVIEW);
}

void Viewport::_paint_frame() {
    const double now = static_cast<double>(clock_.nsecsElapsed()) / 1e6;
    const double dt = now - last_tick_ms_;
    last_tick_ms_ = now;

    if (!_animate_rates(dt).empty()) {
        // Only the moving subtrees need new transforms; the revision step still retires the
        // retained list. Rate motion never changes what the scan found.
        scene_->refresh_rows(_scan().rate_closure);
        scene_->touch();
        if (scan_) scan_->revision = scene_->revision();
    }
    _flight_step(dt);
    if (settings_.follow_selected) _follow_step();
    _smoothing_step(dt);

    _apply_world_settings();
    if (width() <= 0 || height() <= 0) return;
    const double dpr = devicePixelRatioF();
    glViewport(0, 0, static_cast<int>(width() * dpr), static_cast<int>(height() * dpr));
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (settings_.stereo_mode && width() >= 2)
        _draw_stereo();
    else
        _draw_single_eye();

    ++fps_frames_;
    const qint64 elapsed = fps_clock_.elapsed();
    if (elapsed >= 1000) {
        emit fpsUpdated(static_cast<float>(fps_frames_ / (elapsed / 1000.0)));
        fps_frames_ = 0;
        fps_clock_.restart();
    }
}

}  // namespace solvane
