/*
 * Turns mapping settings into one scene change and, on request, applies it at once. mapping_change
 * computes the node edits, adds the edit that saves the settings in the World row, and packs both
 * into a single step.
 */
#include "core/mapping/mapping_change.h"

#include <optional>

#include "core/mapping/apply_mapping.h"
#include "core/mapping/mapping_store.h"

namespace solvane {

namespace {

std::optional<std::size_t> world_row(const NodeList& nodes) {
    const NodePtr world = find_world_node(nodes);
    if (!world) return std::nullopt;
    for (std::size_t row = 0; row < nodes.size(); ++row)
        if (nodes[row] == world) return row;
    return std::nullopt;
}

}  // namespace

MappingChange mapping_change(const NodeList& nodes, const MappingSettings& settings) {
    MappingResult result = compute_mapping(nodes, settings);
    MappingChange mapped;
    mapped.saved = settings;
    if (settings.kind == ScaleKind::Categorical) mapped.saved.categories = result.categories;
    // The saved copy must have its categories by now, and its edit must be added before the edits
    // are moved into the step below.
    if (const std::optional<std::size_t> row = world_row(nodes))
        add_store_edit(result.edits, nodes, *row, mapped.saved);
    mapped.legend = std::move(result.legend);
    mapped.change.label =
        std::string(MAPPING_CHANGE_LABELS[static_cast<std::size_t>(settings.target)]);
    if (!result.edits.empty()) mapped.change.steps.emplace_back(std::move(result.edits));
    return mapped;
}

Legend apply_mapping(NodeList& nodes, const MappingSettings& settings) {
    MappingChange mapped = mapping_change(nodes, settings);
    apply_change(nodes, mapped.change);
    return std::move(mapped.legend);
}

}  // namespace solvane
