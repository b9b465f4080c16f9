#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/editing/scene_change.h"
#include "core/mapping/mapping_settings.h"

namespace solvane {

// Mappings are saved with the scene in the World row's extras, one column per target, each
// holding the settings as compact JSON, e.g.
//   map_color = {"v":1,"column":"bytes","source":"extra","kind":"numeric","transform":"log",
//                "palette":"viridis"}
// Keys left out take the MappingSettings defaults; limits and a centre are written only when set.
// The node writer knows these columns, so they survive a save and a load.
inline constexpr std::array<std::string_view, MAP_TARGET_COUNT> MAPPING_STORE_KEYS = {
    "map_color", "map_size", "map_shape"};

[[nodiscard]] std::string mapping_settings_json(const MappingSettings& settings);
// Fails with an Error naming the World row column `key` when the text is not a readable
// mapping (not JSON, an unknown name, a value of the wrong type).
[[nodiscard]] MappingSettings parse_mapping_settings(std::string_view json, std::string_view key);

// The mapping saved for a target, or nothing; fails as parse_mapping_settings for a damaged one.
[[nodiscard]] std::optional<MappingSettings> stored_mapping(const Node& world, MapTarget target);
void store_mapping(Node& world, const MappingSettings& settings);
void clear_stored_mapping(Node& world, MapTarget target);

// Adds to `edits` the World row's extras change that saves `settings` (at `world_row` of the list
// as it is now), so that applying a mapping and saving it make one undoable edit.
void add_store_edit(FieldEdits& edits, const NodeList& nodes, std::size_t world_row,
                    const MappingSettings& settings);

}  // namespace solvane
