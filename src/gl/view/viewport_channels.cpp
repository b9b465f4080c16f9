// The channel side of the view: which nodes an animation changes, and the frame update that
// refreshes only those while the retained list keeps drawing the rest.

#include <algorithm>

#include "core/editing/node_editing.h"
#include "core/spatial/rate_animation.h"
#include "core/spatial/scene.h"
#include "gl/document/scene_document.h"
#include "gl/view/viewport.h"

namespace solvane {

const AnimatedNodes& Viewport::_animated() const {
    static const AnimatedNodes none;
    return document_ != nullptr ? document_->animated() : none;
}

void Viewport::_ensure_playback_cache() {
    const AnimatedNodes& animated = _animated();
    if (playback_ && playback_->scene_revision == scene_->revision() &&
        playback_->dynamic_revision == animated.revision)
        return;
    PlaybackCache cache{.scene_revision = scene_->revision(),
                        .dynamic_revision = animated.revision,
                        .dynamic_rows = scene_->rows_for_ids(animated.drawn),
                        .transform_rows = scene_->rows_for_ids(animated.moved),
                        .dynamic_flags = std::vector<char>(scene_->nodes().size(), 0)};
    for (std::size_t row : cache.dynamic_rows) cache.dynamic_flags[row] = 1;
    playback_ = std::move(cache);
}

bool Viewport::_animate_channel_rates(double dt_ms) {
    if (_animated().moved.empty() || draw_limit_) return false;
    _ensure_playback_cache();
    const std::vector<std::size_t>& scanned = _scan().rate_rows;
    const NodeList& list = scene_->nodes();
    bool moved = false;
    // Rate fields cascade, so a node whose rates come from a channel is in the transform set.
    for (std::size_t row : playback_->transform_rows)
        if (!std::binary_search(scanned.begin(), scanned.end(), row) &&
            advance_rates(*list[row], dt_ms))
            moved = true;
    if (moved) scene_->refresh_rows(playback_->transform_rows);
    return moved;
}

void Viewport::_channel_frame_written() {
    input_motion_ = true;
    if (_animated().drawn.empty() || draw_limit_) {
        scene_->invalidate();
        update();
        return;
    }
    _ensure_playback_cache();
    if (!playback_->transform_rows.empty()) scene_->refresh_rows(playback_->transform_rows);
    update();
}

}  // namespace solvane
