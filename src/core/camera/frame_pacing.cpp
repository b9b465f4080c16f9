#include "core/camera/frame_pacing.h"

#include <algorithm>

namespace solvane {

void FramePacing::scene_changed(std::size_t drawable_nodes) {
    // The last full frame was of another scene; the cost per node still holds.
    full_frame_ms_ = ms_per_node_ * static_cast<double>(drawable_nodes);
    first_frame_ = true;
}

bool FramePacing::interactive_now(double now_ms, bool full_required) const {
    if (full_required || !full_frame_slow()) return false;
    if (first_frame_) return true;
    return last_motion_ms_ && now_ms - *last_motion_ms_ < INTERACTIVE_SETTLE_MS;
}

void FramePacing::frame_drawn(bool interactive, double took_ms, std::size_t drawn_nodes) {
    first_frame_ = false;
    full_owed_ = interactive;
    if (interactive) return;
    full_frame_ms_ = took_ms;
    // Frames of a few nodes say little about the cost of many.
    if (drawn_nodes >= 1000) ms_per_node_ = took_ms / static_cast<double>(drawn_nodes);
}

void FramePacing::full_frame_started() {
    first_frame_ = false;
    full_owed_ = false;
}

std::optional<double> FramePacing::settle_in(double now_ms) const {
    if (!full_owed_) return std::nullopt;
    // After a new scene's first frame, the full one follows at once.
    if (!last_motion_ms_) return 0.0;
    return std::max(0.0, INTERACTIVE_SETTLE_MS - (now_ms - *last_motion_ms_));
}

}  // namespace solvane
