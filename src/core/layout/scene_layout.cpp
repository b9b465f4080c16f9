/*
 * Prepares the inputs both layouts share, a usable base scale, the resolved hierarchy and the
 * parent rows, then hands them to the tree or the force layout. The force path computes a
 * placement first and writes it to the nodes in a separate step.
 */
#include "core/layout/scene_layout.h"

#include <cmath>

#include "core/layout/force_placement.h"
#include "core/layout/layout_hierarchy.h"
#include "core/layout/tree_layout.h"

namespace solvane {

LayoutResult lay_out_children(NodeList& nodes, std::span<const std::int64_t> parent_ids,
                              const LayoutOptions& options, const LayoutProgress& progress) {
    // Zero, negative, infinite and NaN scales fall back to the default, since the tree layout
    // divides by this value.
    const double base_scale = std::isfinite(options.base_scale) && options.base_scale > 0.0
                                  ? options.base_scale
                                  : DEFAULT_BASE_SCALE;
    const LayoutHierarchy hierarchy = resolve_layout_hierarchy(nodes);
    const std::vector<std::int64_t> parent_rows = layout_parent_rows(nodes, hierarchy, parent_ids);
    if (options.kind == LayoutKind::Tree)
        return lay_out_tree(nodes, hierarchy, parent_rows, base_scale, progress);

    // Without parents named, the whole scene is one graph hanging off its roots.
    const std::vector<std::int64_t> force_rows =
        parent_ids.empty() ? std::vector<std::int64_t>{LayoutHierarchy::NO_ROW} : parent_rows;
    LayoutOptions force_options = options;
    // Computing and applying the placement must use the same corrected scale.
    force_options.base_scale = base_scale;
    const std::optional<ForcePlacement> placement =
        compute_force_placement(nodes, hierarchy, force_rows, force_options, progress);
    // Cancelling returns here, before apply_force_placement writes anything.
    if (!placement) return {.placed = 0, .cancelled = true};
    return {.placed = apply_force_placement(nodes, hierarchy, *placement, base_scale),
            .cancelled = false};
}

}  // namespace solvane
