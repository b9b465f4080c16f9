#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/editing/scene_change.h"
#include "core/mapping/legend.h"
#include "core/mapping/mapping_settings.h"

namespace solvane {

// A mapping worked out over a node list, not yet applied.
struct MappingResult {
    // The changed field values as one undoable edit of the list as it is now: wrap it in a
    // SceneChange and apply it (apply_change), or hand it to the document. Only values that
    // change are in it.
    FieldEdits edits{};
    std::vector<std::int64_t> ids{};  // the nodes it changes, in scene order
    Legend legend{};
    // Categorical mappings: the categories that kept a colour or shape, in palette order; store
    // them in the settings to give them the same colours when the mapping is applied again.
    std::vector<std::string> categories{};
};

// Whether a node takes part in mappings: glyphs (World, Camera and grid rows never; links only
// when the settings say so).
[[nodiscard]] bool is_mapped_node(const Node& node, const MappingSettings& settings);

// Works out the mapping over every mapped node that has the column (a record without an extra
// column at all keeps its look; an empty cell is a missing value): reads the column once, fits the
// scale (limits, quantiles, the most common categories) and computes the new colour, size or shape
// of each. Missing values (empty, not-a-number, infinite, or text in a numeric column) take
// MAP_MISSING_RGB, settings.missing_size or settings.missing_shape and are counted in the legend.
// Fails with an Error naming the column for an unknown column, a numeric scale over a column
// without numbers, a log scale over zero or negative values, limits the wrong way round, or a
// palette that does not fit the scale.
[[nodiscard]] MappingResult compute_mapping(const NodeList& nodes, const MappingSettings& settings);

}  // namespace solvane
