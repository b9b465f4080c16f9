/*
 * Sets up the OpenGL widget that shows a scene, passes Qt's input to input_ and decides when to
 * repaint. set_document connects the view to a document and its assets; a new scene goes through
 * _show_scene, which resets what belonged to the old one, while edits come back as signals that
 * ask for an update. A timer repaints only while something moves, and _update_timer must be called
 * after changes that may start or stop motion. Work on GL resources goes through _with_context,
 * since the view can receive meshes and textures before it has a context.
 */
#include "gl/view/viewport.h"

#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <exception>
#include <iostream>
#include <utility>

#include "core/base/error.h"
#include "core/base/path_text.h"
#include "core/spatial/rate_animation.h"
#include "core/spatial/scene.h"
#include "gl/common/save_file.h"
#include "gl/document/map_legend.h"
#include "gl/document/scene_document.h"
#include "gl/render/axes_pass.h"
#include "gl/render/gizmo_pass.h"
#include "gl/render/node_pass.h"
#include "gl/render/overlay_pass.h"
#include "gl/render/pick_pass.h"
#include "gl/render/reference_grid_pass.h"
#include "gl/render/rubber_band_pass.h"
#include "gl/render/selection_pass.h"
#include "gl/view/view_input.h"

namespace solvane {

namespace {

// In milliseconds: 1000 / 33 gives about 30 repaints a second while something is animated.
constexpr int REPAINT_INTERVAL_MS = 33;

}  // namespace

// Starts with an empty scene, so code that reads scene_ works before a document is set. The
// initialiser reads settings_, which therefore has to be declared before scene_ in the class.
Viewport::Viewport(QWidget* parent)
    : QOpenGLWidget(parent),
      scene_(std::make_shared<Scene>(std::make_shared<NodeList>(), settings_.base_scale,
                                     NO_SCALE_FLOOR)) {
    passes_.push_back(std::make_unique<ReferenceGridPass>());
    passes_.push_back(std::make_unique<AxesPass>());
    passes_.push_back(std::make_unique<NodePass>());
    // Links and overlays stay outside the retained node list since they follow the nodes they
    // join; outlines and handles stay outside the settled frame, so that selecting never redraws
    // the scene. The scene's passes come first: the settled frame keeps what they drew.
    passes_.push_back(std::make_unique<OverlayPass>());
    // Marks the end of the scene's passes, 4 at this point. A new pass whose drawing belongs in
    // the settled frame must be added above this line, any other below it.
    scene_passes_ = passes_.size();
    passes_.push_back(std::make_unique<SelectionPass>());
    passes_.push_back(std::make_unique<GizmoPass>());
    passes_.push_back(std::make_unique<RubberBandPass>());
    auto pick = std::make_unique<PickPass>();
    // The plain pointer is taken before ownership moves into passes_ and stays valid as long as
    // the pass remains there.
    pick_pass_ = pick.get();
    passes_.push_back(std::move(pick));
    setMinimumSize(400, 300);
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking Qt sends moves only while a button is down, and the gizmo's handles would
    // not light up under the cursor.
    setMouseTracking(true);
    repaint_timer_.setInterval(REPAINT_INTERVAL_MS);
    connect(&repaint_timer_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    // Fires once per start, giving a single repaint and not a running animation.
    settle_timer_.setSingleShot(true);
    connect(&settle_timer_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    _setup_slicing();
    clock_.start();
    fps_clock_.start();
    media_.on_dropped([this] {
        // Queued, so that the receivers run from the event loop and not inside the media code that
        // is still dropping textures.
        QMetaObject::invokeMethod(this, &Viewport::texturesDropped, Qt::QueuedConnection);
    });
    _hook_camera();
    // ViewInput::key uses commands_ without a null check, so the view needs a registry of its own
    // until set_commands supplies another.
    own_commands_ = std::make_unique<CommandRegistry>();
    _register_commands(*own_commands_);
    commands_ = own_commands_.get();
}

Viewport::~Viewport() {
    // The base class destroys the context after this body has run: free the lists now and
    // stop its teardown signal from reaching a half-destroyed view.
    if (context() != nullptr) {
        disconnect(context(), nullptr, this, nullptr);
        // GL objects can be freed only while their context is current. If the widget never got a
        // context, there is nothing to free.
        makeCurrent();
        _release_gl();
        doneCurrent();
    }
}

// Without a context the action still runs, directly. An action that makes GL calls must be kept
// back by its caller in that case, as _add_mesh does.
void Viewport::_with_context(const std::function<void()>& action) {
    if (context() == nullptr) {
        action();
        return;
    }
    makeCurrent();
    action();
    doneCurrent();
}

// ---------------------------------------------------------------------------------------------
// Settings
// ---------------------------------------------------------------------------------------------

void Viewport::set_legend(const MapLegend* legend) {
    // Without this a replaced legend would go on repainting the view. Null is accepted and leaves
    // the view without a legend.
    if (legend_ != nullptr) disconnect(legend_, nullptr, this, nullptr);
    legend_ = legend;
    if (legend_ != nullptr)
        connect(legend_, &MapLegend::changed, this, qOverload<>(&QWidget::update));
    update();
}

void Viewport::set_display(DisplayToggle toggle, bool on) {
    // toggled_field gives a pointer to the settings member, so one function serves the different
    // toggles.
    _change(settings_.*toggled_field(toggle), on);
}

// ---------------------------------------------------------------------------------------------
// Qt's input events, handed to the input unit: nothing thrown may reach the event loop.
// ---------------------------------------------------------------------------------------------

bool Viewport::event(QEvent* e) {
    // Runs before the event is dispatched, so the flags set below are in place when the handlers
    // run.
    _drop_sliced_frame_on(*e);
    // What the user moves by hand: the next frames may be interactive ones.
    switch (e->type()) {
        case QEvent::MouseMove:
            // A rubber band moves nothing of the scene: its frames are drawn over the settled one.
            if (static_cast<QMouseEvent*>(e)->buttons() != Qt::NoButton && !input_.banding())
                input_motion_ = true;
            break;
        case QEvent::Wheel:
            input_motion_ = true;
            break;
        case QEvent::KeyPress:
            key_input_ = true;
            break;
        default:
            break;
    }
    // Tab and Shift+Tab walk the hierarchy; Qt's focus traversal must not see them first.
    if (e->type() == QEvent::KeyPress) {
        auto* press = static_cast<QKeyEvent*>(e);
        // Qt reports Shift+Tab as Key_Backtab. The event is used up even when no command is bound
        // to it, so Tab does not move the focus out of the view.
        if (press->key() == Qt::Key_Tab || press->key() == Qt::Key_Backtab) {
            (void)input_.key(press);
            return true;
        }
    }
    return QOpenGLWidget::event(e);
}

void Viewport::keyPressEvent(QKeyEvent* e) {
    // A key without a command goes to the base class, which ignores it so that the parent widget
    // can have it.
    if (!input_.key(e)) QOpenGLWidget::keyPressEvent(e);
}

// A gesture whose step failed is dropped whole, so that the next press starts clean instead of
// inheriting a half-finished band, stroke or drag.
void Viewport::mousePressEvent(QMouseEvent* e) {
    if (!_run_guarded("mouse press", [&] { input_.press(e); })) input_.abandon();
}

void Viewport::mouseReleaseEvent(QMouseEvent* e) {
    if (!_run_guarded("mouse release", [&] { input_.release(e); })) input_.abandon();
}

void Viewport::mouseMoveEvent(QMouseEvent* e) {
    if (!_run_guarded("mouse move", [&] { input_.move(e); })) input_.abandon();
}

void Viewport::mouseDoubleClickEvent(QMouseEvent* e) {
    if (!_run_guarded("double click", [&] { input_.double_click(e); })) input_.abandon();
}

void Viewport::wheelEvent(QWheelEvent* e) {
    // A wheel step keeps no gesture state, so a failure here leaves nothing to abandon.
    _run_guarded("wheel", [&] { input_.wheel(e); });
}

void Viewport::leaveEvent(QEvent* event) {
    _run_guarded("leave", [this] { input_.leave(); });
    QOpenGLWidget::leaveEvent(event);
}

// ---------------------------------------------------------------------------------------------
// Scene hand-over and edits
// ---------------------------------------------------------------------------------------------

void Viewport::_show_scene(std::shared_ptr<Scene> scene) {
    // The limit was chosen for the scene shown before, so the new one starts without any.
    // reset_view relies on this too.
    draw_limit_.reset();
    ++assets_revision_;
    scene_ = std::move(scene);
    // Has to follow the switch to the new scene and come before its transforms are asked for, so
    // that they are computed with the view's scale.
    _apply_glyph_scale();
    // _scan compares only revision numbers, and two scenes can have the same one. Dropping the
    // scan keeps row numbers of the old scene from being used on the new one.
    scan_.reset();
    tag_pass_.clear_cache();
    (void)scene_->transforms();
    pacing_.scene_changed(scene_->nodes().size());
    _update_timer();
    _frame_on_load();
}

// Walks the scene's nodes and keeps the selected ids it meets, so with 4 and 9 selected and 9
// deleted, 4 remains. No signal reports the change.
void Viewport::_forget_removed_selection() {
    std::unordered_set<std::int64_t>& selected = settings_.selected_node_ids;
    if (selected.empty()) return;
    std::unordered_set<std::int64_t> kept;
    for (const NodePtr& node : scene_->nodes())
        if (selected.contains(node->id)) kept.insert(node->id);
    selected = std::move(kept);
}

void Viewport::reset_view() {
    // The parameter is taken by value and holds its own reference, so the scene survives being
    // assigned back to the member it came from.
    _show_scene(scene_);
}

std::optional<Point3> Viewport::world_position(std::int64_t id) {
    const auto p = scene_->world_pos(id);
    if (!p) return std::nullopt;
    return Point3{(*p)[0], (*p)[1], (*p)[2]};
}

void Viewport::set_document(SceneDocument* document) {
    if (document_ != nullptr) {
        // The document and its assets are separate senders, so both must be disconnected;
        // otherwise the old document would go on changing this view.
        disconnect(document_, nullptr, this, nullptr);
        disconnect(&document_->assets(), nullptr, this, nullptr);
    }
    // document_ must be set before _follow_assets, which reads it, and must not be null: it is
    // used from here on without a check.
    document_ = document;
    _follow_assets();
    _show_scene(document_->scene());
    connect(document_, &SceneDocument::replaced, this,
            [this] { _run_guarded("new scene", [this] { _show_scene(document_->scene()); }); });
    connect(document_, &SceneDocument::changed, this, [this](const DocumentChange& change) {
        _run_guarded("scene change", [&] {
            // Only a structural change can remove nodes, so other edits skip the walk over the
            // whole scene. The timer is likewise looked at only when motion may have changed,
            // while the repaint is asked for in each case.
            if (change.structure) _forget_removed_selection();
            if (change.may_change_motion()) _update_timer();
            update();
        });
    });
    connect(document_, &SceneDocument::collapsedChanged, this, qOverload<>(&QWidget::update));
    connect(document_, &SceneDocument::animatedChanged, this,
            [this] { _run_guarded("channel nodes", [this] { update(); }); });
    connect(document_, &SceneDocument::frameWritten, this,
            [this] { _run_guarded("channel frame", [this] { _channel_frame_written(); }); });
}

void Viewport::_settings_changed() {
    _apply_glyph_scale();
    update();
}

void Viewport::_apply_glyph_scale() {
    // The display scale belongs to the view; a scene that already has it is not invalidated.
    const double floor = settings_.enforce_scale_floor ? DEFAULT_SCALE_FLOOR : NO_SCALE_FLOOR;
    if (scene_->base_scale() != settings_.base_scale) scene_->set_base_scale(settings_.base_scale);
    if (scene_->scale_floor() != floor) scene_->set_scale_floor(floor);
}
const SceneScan& Viewport::_scan() {
    // Scans again only when the scene's revision has changed. The returned reference is to the
    // cached scan, so it must not be kept across a later call.
    if (!scan_ || scan_->revision != scene_->revision()) scan_ = scan_scene(*scene_);
    return *scan_;
}

// The rows index into the scene's node list and are valid because _scan has just matched the
// scene's revision. Only the ids of nodes that advance_rates reports as moved are returned.
std::vector<std::int64_t> Viewport::_animate_rates(double dt_ms) {
    std::vector<std::int64_t> moved;
    const NodeList& list = scene_->nodes();
    for (std::size_t row : _scan().rate_rows)
        if (advance_rates(*list[row], dt_ms)) moved.push_back(list[row]->id);
    return moved;
}

void Viewport::_update_timer() {
    // The cheap reasons are tested first. The rows with rates are searched only when none of them
    // holds, and the first one that is not frozen settles it.
    bool animating = camera_.flight_held() || !camera_.settled() || media_.animates();
    if (!animating) {
        const NodeList& list = scene_->nodes();
        for (std::size_t row : _scan().rate_rows)
            if (!is_frozen(*list[row])) {
                animating = true;
                break;
            }
    }
    if (animating && !repaint_timer_.isActive()) {
        // Time spent idle must not count as animation time. Without a fresh start, a view that
        // stood still for 5 seconds would advance its first step by 5000 ms.
        last_tick_ms_ = static_cast<double>(clock_.nsecsElapsed()) / 1e6;
        repaint_timer_.start();
    } else if (!animating) {
        repaint_timer_.stop();
    }
}

// ---------------------------------------------------------------------------------------------
// Meshes and images
// ---------------------------------------------------------------------------------------------

const SceneAssets& Viewport::assets() const {
    // Returned by reference, so the empty assets have to be static to outlive the call.
    static const SceneAssets none;
    return document_ != nullptr ? document_->assets() : none;
}

void Viewport::_follow_assets() {
    const SceneAssets& assets = document_->assets();
    connect(&assets, &SceneAssets::meshAdded, this,
            [this](qint64 id) { _run_guarded("mesh", [&] { _add_mesh(id); }); });
    connect(&assets, &SceneAssets::textureFolderChanged, this,
            [this] { _run_guarded("texture folder", [this] { _load_texture_folder(); }); });
    connect(&assets, &SceneAssets::audioSoloChanged, this,
            [this] { media_.videos().set_solo(document_->assets().audio_solo()); });
    // A second view of the same document (one drawn off screen) starts with what it has.
    for (const auto& [id, mesh] : assets.meshes()) _add_mesh(id);
    // The folder is loaded again only if it differs from the one the media already has, so a
    // document with the same folder keeps its loaded textures.
    if (assets.texture_folder() != media_.folder()) _load_texture_folder();
    media_.videos().set_solo(assets.audio_solo());
}

void Viewport::_add_mesh(std::int64_t mesh_id) {
    const auto& meshes = assets().meshes();
    const auto mesh = meshes.find(mesh_id);
    // An id without a mesh is ignored, and no repaint is asked for.
    if (mesh == meshes.end()) return;
    // Without a context yet the mesh is compiled by the first GL initialisation.
    if (context() != nullptr)
        _with_context([&] {
            // setup runs before each registration, so it has to accept being called again.
            geo_.setup();
            geo_.register_mesh(mesh_id, mesh->second);
        });
    ++assets_revision_;
    update();
}

void Viewport::_load_texture_folder() {
    // The textures loaded before belong to the context.
    _with_context([this] { media_.clear(); });
    // Without a folder the textures stay cleared.
    if (const auto& folder = assets().texture_folder()) (void)media_.load_folder(*folder);
    ++assets_revision_;
    // The new media may be animated, or the old may have been the only reason for the timer to
    // run.
    _update_timer();
    update();
}

QImage Viewport::_grab_full_frame() {
    // grabFramebuffer renders before it returns, so the flag is needed only around this call and
    // ordinary frames are not affected by it.
    full_frame_required_ = true;
    QImage image = grabFramebuffer();
    full_frame_required_ = false;
    return image;
}

void Viewport::save_screenshot(const QString& path) {
    save_image_file(_grab_full_frame(), path_from_utf8(path.toStdString()));
}

void Viewport::export_png(const QString& path, int width, int height) {
    double dpr = devicePixelRatioF();
    // The negated test also catches NaN, which a test for dpr <= 0 would let through to the
    // divisions below.
    if (!(dpr > 0.0)) dpr = 1.0;
    // resize takes logical pixels, so the size in device pixels is divided by the ratio: 1920 at
    // 1.5 becomes 1280. At least 1 is kept for very small sizes. The widget has this size
    // afterwards too.
    resize(std::max(1, static_cast<int>(std::lround(width / dpr))),
           std::max(1, static_cast<int>(std::lround(height / dpr))));
    QImage image = _grab_full_frame();
    // Rounding can miss the size asked for: 1001 at 1.5 gives 667 logical pixels, about 1000
    // device pixels, so the image is scaled to match exactly.
    if (!image.isNull() && image.size() != QSize(width, height))
        image = image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    save_image_file(image, path_from_utf8(path.toStdString()));
}

}  // namespace solvane
