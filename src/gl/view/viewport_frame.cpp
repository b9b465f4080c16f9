// The frame side of the view: the GL entry points, the render passes' lifetime, and each frame
// from animation to the eyes the passes draw.

#include <GL/gl.h>
#include <GL/glu.h>

#include <QOpenGLContext>
#include <algorithm>
#include <cmath>
#include <exception>
#include <iostream>
#include <span>

#include "core/spatial/scene.h"
#include "gl/document/map_legend.h"
#include "gl/document/scene_document.h"
#include "gl/render/axes_pass.h"
#include "gl/render/camera_matrices.h"
#include "gl/render/fixed_function_state.h"
#include "gl/render/frame_context.h"
#include "gl/render/gl_debug.h"
#include "gl/render/link_pass.h"
#include "gl/render/node_pass.h"
#include "gl/render/pick_pass.h"
#include "gl/render/reference_grid_pass.h"
#include "gl/render/rubber_band_pass.h"
#include "gl/render/selection_pass.h"
#include "gl/render/tag_pass.h"
#include "gl/render/world_settings.h"
#include "gl/view/view_input.h"
#include "gl/view/viewport.h"

namespace solvane {

// ---------------------------------------------------------------------------------------------
// GL entry points
// ---------------------------------------------------------------------------------------------

void Viewport::_release_gl() {
    // Needs the context to be current, which _on_context_destroyed sees to before calling.
    geo_.release();
    media_.release_gl();
    for (const auto& pass : passes_) pass->release();
    settled_.release();
    // What a frame in slices drew went with the context.
    building_key_.reset();
    slicer_.reset();
    // A slice timer left running would try to continue a frame whose drawing is gone.
    slice_timer_.stop();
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
        for (const auto& pass : passes_) pass->initialize();
        glClearColor(WORLD_DEFAULT_BG_RGB.r / 255.0f, WORLD_DEFAULT_BG_RGB.g / 255.0f,
                     WORLD_DEFAULT_BG_RGB.b / 255.0f, 1.0f);
        set_fixed_function_state();
        glEnable(GL_POINT_SMOOTH);
        glEnable(GL_LINE_SMOOTH);
        glHint(GL_POINT_SMOOTH_HINT, GL_NICEST);
        glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
        geo_.setup();
        // A new context starts without any shapes, so meshes that were loaded earlier are
        // registered again each time this runs.
        for (const auto& [id, mesh] : assets().meshes()) geo_.register_mesh(id, mesh);
        media_.restore();
        check_gl("GL initialisation");
    });
    emit glInitialized();
}

void Viewport::resizeGL(int w, int h) {
    _run_guarded("resize", [&] {
        // A height of 0 would divide by zero in the aspect ratio below.
        h = std::max(h, 1);
        // The pick framebuffer is made again at the new size when next needed.
        pick_pass_->release();
        glViewport(0, 0, w, h);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        gluPerspective(CAMERA_FOV_Y, double(w) / h, CAMERA_NEAR, CAMERA_FAR);
        glMatrixMode(GL_MODELVIEW);
    });
}

void Viewport::paintGL() {
    // Qt does not support exceptions thrown through its event handling, so a failing frame is
    // logged and dropped here.
    try {
        _paint_frame();
    } catch (const std::exception& e) {
        std::cerr << "[Viewport] frame abandoned: " << e.what() << '\n';
    } catch (...) {
        std::cerr << "[Viewport] frame abandoned\n";
    }
    // A pass that threw may have left another matrix stack selected; later code then starts from
    // the modelview stack either way.
    glMatrixMode(GL_MODELVIEW);
}

// ---------------------------------------------------------------------------------------------
// Frames
// ---------------------------------------------------------------------------------------------

void Viewport::_paint_frame() {
    const double now = static_cast<double>(clock_.nsecsElapsed()) / 1e6;
    // A fixed frame step replaces the measured time, for steps that do not depend on the machine's
    // speed. The tick below is recorded in both cases, so going back to the clock does not produce
    // one huge step.
    const double dt = settings_.frame_step_ms.value_or(now - last_tick_ms_);
    last_tick_ms_ = now;

    const bool rates_moved = !_animate_rates(dt).empty();
    if (rates_moved) {
        // Only the moving subtrees need new transforms; the revision step still retires the
        // retained list. Rate motion never changes what the scan found.
        scene_->refresh_rows(_scan().rate_closure);
        scene_->touch();
        // Stamps the existing scan with the revision just made, so that this step alone does not
        // make it look out of date.
        if (scan_) scan_->revision = scene_->revision();
    }
    (void)_animate_channel_rates(dt);
    camera_.flight_step(dt);
    // Following comes after the rates and transforms have moved, so the camera gets the node's
    // position for this frame and not the one before.
    if (settings_.follow_selected) _follow_step();
    if (camera_.glide_step(dt)) _update_timer();

    const NodePtr world = scene_->world_node();
    apply_world_settings(world.get());
    // Leaves before _begin_paced_frame, so the motion flags wait for the next frame that is really
    // drawn. Animation and camera steps have already been taken by then.
    if (width() <= 0 || height() <= 0) return;
    const bool interactive = _begin_paced_frame(now, rates_moved);
    const double dpr = devicePixelRatioF();
    glViewport(0, 0, static_cast<int>(width() * dpr), static_cast<int>(height() * dpr));
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    media_.begin_frame(dt);
    const std::vector<TagEye> eyes = _draw_eyes(interactive);
    media_.end_frame();
    // Cleared first because the label step may be skipped, or may return early when there are no
    // eyes.
    stats_.last_tags_painted = 0;
    if (_tags_to_draw()) _paint_tags(eyes);
    _paint_badges(*this, eyes);
    if (settings_.show_legend && legend_ != nullptr && !legend_->empty())
        legend_pass_.paint(*this, legend_->legends());
    // What the frame cost includes the rasteriser's work, not only the calls.
    glFinish();
    // A composite says nothing of what the scene costs to draw: pacing keeps what it learnt. Nor
    // does a frame showing the picture before while the full one is drawn in slices.
    const double took = static_cast<double>(clock_.nsecsElapsed()) / 1e6 - now;
    const bool building = building_key_.has_value();
    // Remembers what the last picture drawn in full or while moving cost. If that took 40 ms and a
    // later composite takes 2 ms, pacing is still told 40; while a frame is being built in slices
    // it is told no time at all.
    if (!composited_ && !building && settled_.holds_any()) settled_cost_ms_ = took;
    _end_paced_frame(interactive, building      ? std::nullopt
                                  : composited_ ? std::optional(settled_cost_ms_)
                                                : std::optional(took));

    ++fps_frames_;
    const qint64 elapsed = fps_clock_.elapsed();
    // The rate is averaged over at least a second: 30 frames in 1200 ms report 25. It is only
    // worked out while painting, so a view that stands still sends no updates.
    if (elapsed >= 1000) {
        emit fpsUpdated(static_cast<float>(fps_frames_ / (elapsed / 1000.0)));
        fps_frames_ = 0;
        fps_clock_.restart();
    }
}

bool Viewport::_begin_paced_frame(double now_ms, bool rates_moved) {
    const CameraRig& camera = camera_.live();
    // The first frame has no earlier camera to compare with and does not count as a move.
    const bool camera_moved = drawn_camera_ && *drawn_camera_ != camera;
    // Glides and flight move the camera between frames; a video on a still view does not count.
    const bool camera_animates = camera_moved && (key_input_ || repaint_timer_.isActive());
    if (input_motion_ || rates_moved || camera_animates) pacing_.motion(now_ms);
    // Both flags are used up here. Input that arrives after this point counts towards the next
    // frame.
    input_motion_ = key_input_ = false;
    drawn_camera_ = camera;
    return pacing_.interactive_now(now_ms, full_frame_required_ || !settings_.fast_interaction);
}

void Viewport::_end_paced_frame(bool interactive, std::optional<double> took_ms) {
    if (took_ms)
        pacing_.frame_drawn(interactive, *took_ms, stats_.last_drawn);
    else
        pacing_.full_frame_started();
    // The clock is read again because drawing has taken time since the frame began, and the wait
    // is counted from now.
    const double now = static_cast<double>(clock_.nsecsElapsed()) / 1e6;
    if (const std::optional<double> wait = pacing_.settle_in(now))
        settle_timer_.start(static_cast<int>(std::ceil(*wait)) + 1);
    // The signal goes out only when the kind of frame changes, not at each frame.
    if (interactive != interactive_shown_) {
        interactive_shown_ = interactive;
        emit interactiveFrameChanged(interactive);
    }
}

FrameContext Viewport::_frame_context(QSize eye_size, std::optional<bool> left_eye,
                                      bool interactive) {
    // Stays empty when no channel changes what is drawn or while a draw limit is set. _draw_passes
    // reads that as leave to keep the settled picture.
    std::optional<DynamicRows> dynamic;
    if (!_animated().drawn.empty() && !draw_limit_) {
        const AnimatedRows& rows = _animated_rows();
        dynamic = DynamicRows{_animated().revision, rows.drawn, rows.drawn_flags};
    }
    return {.scene = *scene_,
            .scan = _scan(),
            .settings = settings_,
            .camera = camera_.live(),
            .shapes = geo_,
            .media = media_,
            .stats = stats_,
            .assets_revision = assets_revision_,
            .draw_limit = draw_limit_,
            .dynamic = dynamic,
            .view_size = size(),
            .eye_size = eye_size,
            .left_eye = left_eye,
            .interactive = interactive};
}

std::vector<TagEye> Viewport::_draw_eyes(bool interactive) {
    // A view one pixel wide cannot be halved, since the left eye would get a width of 0, so it is
    // drawn as a single eye even in stereo.
    if (!settings_.stereo_mode || width() < 2) {
        load_eye_matrices(camera_.live(), settings_.stereo_separation_pct, width(), height(),
                          std::nullopt);
        FrameContext frame = _frame_context(size(), std::nullopt, interactive);
        frame.culling = read_camera_matrices();
        kept_matrices_ = frame.culling;
        frame.gizmo = input_.gizmo_handles();
        frame.rubber_band = input_.rubber_band();
        _draw_passes(frame);
        // Without readable matrices labels cannot be placed; the empty list makes _paint_tags
        // return at once.
        if (!frame.culling) return {};
        return {TagEye{*frame.culling, {0, 0, width(), height()}}};
    }
    // Each eye draws everything: its matrices hold only inside its own half.
    kept_matrices_.reset();
    (void)_drop_sliced_frame();
    // The settled picture covers the whole view from one eye, so it is of no use here and must not
    // be shown after stereo is switched off.
    settled_.forget();
    composited_ = false;
    std::vector<TagEye> eyes;
    const double dpr = devicePixelRatioF();
    const int w = width(), h = height();
    const int fb_w = static_cast<int>(w * dpr), fb_h = static_cast<int>(h * dpr);
    for (bool left : {true, false}) {
        const int x = left ? 0 : w / 2;
        // The right eye takes the odd pixel: a width of 801 is split into 400 and 401.
        const int eye_width = left ? w / 2 : w - w / 2;
        const int fb_x = static_cast<int>(x * dpr);
        // The right half runs from its start to the framebuffer's edge instead of being scaled by
        // itself, so rounding leaves no gap. A width of 801 at a ratio of 1.5 gives 1201 pixels,
        // split into 600 and 601.
        glViewport(fb_x, 0, left ? static_cast<int>((w / 2) * dpr) : fb_w - fb_x, fb_h);
        load_eye_matrices(camera_.live(), settings_.stereo_separation_pct, eye_width, h, left);
        // The label rectangle is in the widget's own units, unlike the viewport above, which is in
        // framebuffer pixels.
        if (const auto matrices = read_camera_matrices())
            eyes.push_back({*matrices, {x, 0, eye_width, h}});
        const FrameContext frame = _frame_context({eye_width, h}, left, interactive);
        for (const auto& pass : passes_) pass->draw(frame);
    }
    // The viewport goes back to the full framebuffer, or later drawing would be confined to the
    // right half.
    glViewport(0, 0, fb_w, fb_h);
    return eyes;
}

// Equal keys mean that the kept picture may be shown again. Whatever the scene passes draw that
// can change without a new scene revision has to be part of the key, or a stale picture would stay
// on screen.
SettledFrame::Key Viewport::_settled_key(const FrameContext& frame) const {
    const double dpr = devicePixelRatioF();
    return {.scene_revision = scene_->revision(),
            .assets_revision = assets_revision_,
            .camera = frame.camera,
            .framebuffer = QSize(static_cast<int>(width() * dpr), static_cast<int>(height() * dpr)),
            .show_axes = settings_.show_axes,
            .show_grid = settings_.show_grid,
            .show_hidden = settings_.show_hidden,
            .draw_limit = draw_limit_};
}

// Passes are in two groups: the first scene_passes_ of them draw into the settled picture, and the
// rest are drawn over it at every frame. A pass whose look changes outside the key therefore
// belongs in the second group.
void Viewport::_draw_passes(const FrameContext& frame) {
    const std::span<const std::unique_ptr<RenderPass>> all(passes_);
    composited_ = false;
    // Whatever moves from frame to frame by itself (channels, videos, animated images) is never
    // kept.
    const bool applies = settings_.keep_settled_frame && !frame.left_eye && !frame.dynamic &&
                         !frame.pick && !media_.animates();
    if (!applies) {
        (void)_drop_sliced_frame();
        // Forgotten rather than left alone, so that a later still frame does not show a picture
        // from before the movement.
        settled_.forget();
        for (const auto& pass : all) pass->draw(frame);
        return;
    }
    const SettledFrame::Key key = _settled_key(frame);
    GLint target = 0;
    // Read before settled_.begin, because the picture has to be shown in the framebuffer that was
    // bound on entry, and under Qt that need not be number 0.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &target);
    if (frame.interactive) {
        // The cheaper picture drawn while moving is not kept, but it is what stays on screen
        // while the full frame after it is drawn in slices.
        (void)_drop_sliced_frame();
        // There is no matching finish with a key on this path, so the next frame that is not
        // interactive does not take this cheaper picture for the full one.
        settled_.begin(key.framebuffer);
        for (const auto& pass : all.first(scene_passes_)) pass->draw(frame);
    } else if (settled_.holds(key)) {
        // Tells _paint_frame that the scene was not drawn, so it reports the remembered cost
        // instead of this frame's time.
        composited_ = true;
        ++stats_.composited_frames;
    } else if (building_key_ == key) {
        // Being drawn in slices: the picture before stays until this one is whole.
    } else if (_slices_full_frames()) {
        _start_sliced_frame(frame, key);
    } else {
        (void)_drop_sliced_frame();
        settled_.begin(key.framebuffer);
        for (const auto& pass : all.first(scene_passes_)) pass->draw(frame);
        // The key is recorded only after the passes have run; if one throws, the picture is not
        // marked as complete for this key.
        settled_.finish(key);
    }
    settled_.show(static_cast<unsigned>(target));
    // Drawn after the picture is shown, since these passes go on top of it and into the target
    // itself.
    for (const auto& pass : all.subspan(scene_passes_)) pass->draw(frame);
}

// ---------------------------------------------------------------------------------------------
// Tag labels
// ---------------------------------------------------------------------------------------------

bool Viewport::_tags_to_draw() {
    if (settings_.show_tags || _scan().has_pinned_tag) return true;
    // Channels may pin a label without a scene revision.
    if (_animated().drawn.empty()) return false;
    const NodeList& list = scene_->nodes();
    // Only rows that channels draw need checking here, as labels pinned in the scene itself were
    // already found by the scan.
    const AnimatedRows& rows = _animated_rows();
    return std::any_of(rows.drawn.begin(), rows.drawn.end(),
                       [&](std::size_t row) { return list[row]->show_text != 0; });
}

void Viewport::_paint_tags(std::span<const TagEye> eyes) {
    // The count set to 0 by _paint_frame then stands.
    if (eyes.empty()) return;
    const TagFilter filter{.show_tags = settings_.show_tags,
                           .selected_only = settings_.show_tags_selected_only,
                           .selected = &settings_.selected_node_ids,
                           .show_hidden = settings_.show_hidden,
                           .draw_limit = draw_limit_};
    stats_.last_tags_painted = tag_pass_.paint(*this, *scene_, _scan().link_rows, filter, eyes);
}

}  // namespace solvane
