// The channel side of the view: which nodes an animation changes, and the frame update that
// refreshes only those while the retained list keeps drawing the rest.

#include <algorithm>

#include "core/editing/node_editing.h"
#include "core/spatial/rate_animation.h"
#include "core/spatial/scene.h"
#include "gl/view/viewport.h"

namespace solvane {

// Keeps the sets of nodes that a channel animation changes, and refreshes just their rows on each
// frame. Ids come in here, where the nodes that move are widened with descendants_of and added to
// the dynamic set; an empty bound list clears both sets, whatever transform holds.
// _ensure_playback_cache then turns ids into row numbers, and must run before playback_ is read. A
// draw limit switches this shortcut off, and channel_frame_update then invalidates the whole
// scene.
void Viewport::set_channel_dynamic_nodes(std::optional<std::vector<std::int64_t>> bound,
                                         std::optional<std::vector<std::int64_t>> transform) {
    bool changed = false;
    if (!bound || bound->empty()) {
        changed = !dynamic_ids_.empty();
        dynamic_ids_.clear();
        transform_ids_.clear();
    } else {
        std::unordered_set<std::int64_t> moved;
        if (transform) moved.insert(transform->begin(), transform->end());
        std::unordered_set<std::int64_t> transforms = descendants_of(scene_->nodes(), moved);
        std::unordered_set<std::int64_t> dynamic(bound->begin(), bound->end());
        dynamic.insert(transforms.begin(), transforms.end());
        changed = dynamic != dynamic_ids_ || transforms != transform_ids_;
        dynamic_ids_ = std::move(dynamic);
        transform_ids_ = std::move(transforms);
    }
    // Setting the same nodes again keeps the cache and the revision, so repeated calls cost no
    // rebuild.
    if (changed) {
        ++dynamic_revision_;
        playback_.reset();
    }
    update();
}

void Viewport::_forget_channel_dynamics() {
    dynamic_ids_.clear();
    transform_ids_.clear();
    playback_.reset();
    ++dynamic_revision_;
}

void Viewport::_ensure_playback_cache() {
    // Row numbers hold for one scene revision only, so the cache is dropped when either the scene
    // or the dynamic sets have moved on.
    if (playback_ && playback_->scene_revision == scene_->revision() &&
        playback_->dynamic_revision == dynamic_revision_)
        return;
    PlaybackCache cache{.scene_revision = scene_->revision(),
                        .dynamic_revision = dynamic_revision_,
                        .dynamic_rows = scene_->rows_for_ids(dynamic_ids_),
                        .transform_rows = scene_->rows_for_ids(transform_ids_),
                        .dynamic_flags = std::vector<char>(scene_->nodes().size(), 0)};
    // One flag per scene row, so a row can be tested without searching the list.
    for (std::size_t row : cache.dynamic_rows) cache.dynamic_flags[row] = 1;
    playback_ = std::move(cache);
}

// Advances the rates of channel-driven nodes by dt_ms and tells whether one of them moved.
bool Viewport::_animate_channel_rates(double dt_ms) {
    if (transform_ids_.empty() || draw_limit_) return false;
    _ensure_playback_cache();
    // The binary search below relies on these rows being in ascending order. Rows found in them
    // are skipped here.
    const std::vector<std::size_t>& scanned = _scan().rate_rows;
    const NodeList& list = scene_->nodes();
    bool moved = false;
    // Rate fields cascade, so a node whose rates come from a channel is in the transform set.
    for (std::size_t row : playback_->transform_rows)
        if (!std::binary_search(scanned.begin(), scanned.end(), row) &&
            advance_rates(*list[row], dt_ms))
            moved = true;
    // One refresh covers all the transform rows, even when a single node advanced.
    if (moved) scene_->refresh_rows(playback_->transform_rows);
    return moved;
}

void Viewport::channel_frame_update() {
    input_motion_ = true;
    if (dynamic_ids_.empty() || draw_limit_) {
        scene_invalidate();
        return;
    }
    _ensure_playback_cache();
    if (!playback_->transform_rows.empty()) scene_->refresh_rows(playback_->transform_rows);
    update();
}

}  // namespace solvane
