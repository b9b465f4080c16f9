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

const AnimatedRows& Viewport::_animated_rows() const {
    return document_->animated_rows();
}

bool Viewport::_animate_channel_rates(double dt_ms) {
    if (_animated().moved.empty() || draw_limit_) return false;
    const AnimatedRows& rows = _animated_rows();
    const std::vector<std::size_t>& scanned = _scan().rate_rows;
    const NodeList& list = scene_->nodes();
    bool moved = false;
    // Rate fields cascade, so a node whose rates come from a channel is in the transform set.
    for (std::size_t row : rows.moved)
        if (!std::binary_search(scanned.begin(), scanned.end(), row) &&
            advance_rates(*list[row], dt_ms))
            moved = true;
    if (moved) scene_->refresh_rows(rows.moved);
    return moved;
}

void Viewport::_channel_frame_written() {
    input_motion_ = true;
    if (_animated().drawn.empty() || draw_limit_) {
        scene_->invalidate();
        update();
        return;
    }
    const AnimatedRows& rows = _animated_rows();
    if (!rows.moved.empty()) scene_->refresh_rows(rows.moved);
    update();
}

}  // namespace solvane
