#pragma once

#include <array>
#include <string_view>

#include "core/editing/scene_change.h"
#include "core/mapping/legend.h"
#include "core/mapping/mapping_settings.h"

namespace solvane {

// What the undo history calls a mapping of each target.
inline constexpr std::array<std::string_view, MAP_TARGET_COUNT> MAPPING_CHANGE_LABELS = {
    "Map Colour", "Map Size", "Map Shape"};

// A mapping ready to apply as one undo entry: the nodes' new fields and, in the same step, the
// World row's saved copy of the settings (with the categories it kept, so that applying the saved
// copy again gives every category the colour or shape it has now). A scene without a World row
// gets the fields only.
struct MappingChange {
    SceneChange change{};
    Legend legend{};
    MappingSettings saved{};
};

// Works the mapping out over the list as it is now; fails as compute_mapping does.
[[nodiscard]] MappingChange mapping_change(const NodeList& nodes, const MappingSettings& settings);

// Applies a mapping and saves it in the World row at once (headless imports and renders) and
// returns its legend.
Legend apply_mapping(NodeList& nodes, const MappingSettings& settings);

}  // namespace solvane
