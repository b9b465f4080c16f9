// Full frames of a large scene drawn a slice at a time across turns of the event loop: menus,
// keys and clicks are served between slices, the picture before stays on screen until the new one
// is whole, and input drops the frame being drawn so that the next one shows what it changed.

#include <GL/gl.h>

#include <QEvent>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <algorithm>
#include <span>

#include "core/spatial/scene.h"
#include "gl/render/camera_matrices.h"
#include "gl/render/frame_context.h"
#include "gl/render/render_pass.h"
#include "gl/render/world_settings.h"
#include "gl/view/viewport.h"

namespace solvane {

void Viewport::_setup_slicing() {
    // A zero timer runs once the events waiting have been served.
    slice_timer_.setSingleShot(true);
    slice_timer_.setInterval(0);
    connect(&slice_timer_, &QTimer::timeout, this, &Viewport::_continue_sliced_frame);
}

bool Viewport::_slices_full_frames() const {
    // Screenshots and exports want the picture now; with Fast Interaction off every frame is
    // drawn whole, as it is shown.
    if (!settings_.fast_interaction || full_frame_required_) return false;
    // A frame that fits a slice is drawn as before, in one piece: a large scene is expected not
    // to, whatever its last frame cost (a replay costs less than the frame after an edit).
    const double assumed =
        ASSUMED_FULL_FRAME_MS_PER_NODE * static_cast<double>(scene_->nodes().size());
    return std::max(pacing_.expected_full_frame_ms(), assumed) > slicing_.budget_ms;
}

void Viewport::_start_sliced_frame(const FrameContext& frame, const SettledFrame::Key& key) {
    // A frame of what was shown before is given up for this one.
    if (building_key_) ++stats_.sliced_frames_dropped;
    settled_.begin_building(key.framebuffer);
    slicer_.start(std::span(passes_).first(scene_passes_), frame);
    building_key_ = key;
    ++stats_.sliced_frames;
    // The frame asking for it, which began at the last tick, has spent part of the budget
    // already (animation, the scan of a changed scene).
    _draw_slice(frame, static_cast<double>(clock_.nsecsElapsed()) / 1e6 - last_tick_ms_);
}

void Viewport::_draw_slice(const FrameContext& frame, double spent_ms) {
    const bool whole = slicer_.draw_slice(frame, slicing_, spent_ms);
    ++stats_.frame_slices;
    if (!whole) {
        _report_progress(slicer_.percent());
        slice_timer_.start();
        return;
    }
    settled_.finish_building(*building_key_);
    building_key_.reset();
    const int slices = slicer_.slices();
    const double spent = slicer_.spent_ms();
    slicer_.reset();
    _report_progress(100);
    // A frame whole in its first slice is shown by the frame that drew it, and paced by it.
    if (slices == 1) return;
    settled_cost_ms_ = spent;
    pacing_.frame_drawn(false, spent, stats_.last_drawn);
    update();
}

void Viewport::_continue_sliced_frame() {
    if (!building_key_) return;
    if (context() == nullptr) {
        (void)_drop_sliced_frame();
        return;
    }
    makeCurrent();
    const bool drawn = _run_guarded("frame slice", [this] {
        // The state every frame starts from, as the frame that began this one had it.
        apply_world_settings(scene_->world_node().get());
        const double dpr = devicePixelRatioF();
        glViewport(0, 0, static_cast<int>(width() * dpr), static_cast<int>(height() * dpr));
        load_eye_matrices(camera_.live(), settings_.stereo_separation_pct, width(), height(),
                          std::nullopt);
        FrameContext frame = _frame_context(size(), std::nullopt);
        frame.culling = read_camera_matrices();
        const bool unchanged = settings_.keep_settled_frame &&
                               !(settings_.stereo_mode && width() >= 2) && !frame.dynamic &&
                               !media_.animates() && _settled_key(frame) == *building_key_;
        if (!unchanged) {
            // What it would show has changed: the next frame decides what to draw.
            (void)_drop_sliced_frame();
            update();
            return;
        }
        settled_.resume_building();
        _draw_slice(frame);
    });
    context()->functions()->glBindFramebuffer(GL_FRAMEBUFFER, defaultFramebufferObject());
    glMatrixMode(GL_MODELVIEW);
    if (!drawn) (void)_drop_sliced_frame();
    doneCurrent();
}

bool Viewport::_drop_sliced_frame() {
    if (!building_key_) return false;
    building_key_.reset();
    slicer_.reset();
    slice_timer_.stop();
    ++stats_.sliced_frames_dropped;
    _report_progress(100);
    return true;
}

void Viewport::_drop_sliced_frame_on(const QEvent& event) {
    switch (event.type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::Resize:
            break;
        case QEvent::MouseMove:
            // The cursor passing over the view changes at most a highlight drawn over the
            // picture: it must not keep a large frame from ever finishing.
            if (static_cast<const QMouseEvent&>(event).buttons() == Qt::NoButton) return;
            break;
        default:
            return;
    }
    if (_drop_sliced_frame()) update();
}

void Viewport::_report_progress(int percent) {
    if (percent == shown_progress_) return;
    shown_progress_ = percent;
    emit fullFrameProgress(percent);
}

}  // namespace solvane
