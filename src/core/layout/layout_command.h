#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "core/editing/scene_change.h"
#include "core/layout/scene_layout.h"

namespace solvane {

inline constexpr const char* LAY_OUT_CHILDREN_LABEL = "Lay Out Children";

// The "Lay Out Children" command on an open scene: lays out the children of these parents (as
// lay_out_children does) and returns its undo entry, labelled LAY_OUT_CHILDREN_LABEL, whose
// field edits revert_change undoes and apply_change redoes; the selection is the caller's to
// fill in. Empty steps when nothing moved; nothing at all when `progress` cancelled, and then the
// nodes are as they were.
[[nodiscard]] std::optional<SceneChange> lay_out_children_change(
    NodeList& nodes, std::span<const std::int64_t> parent_ids, const LayoutOptions& options,
    const LayoutProgress& progress = {});

}  // namespace solvane
