#include "core/layout/scene_layout.h"

#include <cmath>

#include "core/layout/layout_hierarchy.h"
#include "core/layout/tree_layout.h"

namespace solvane {

LayoutResult lay_out_children(NodeList& nodes, std::span<const std::int64_t> parent_ids,
                              const LayoutOptions& options, const LayoutProgress& progress) {
    const double base_scale =
        std::isfinite(options.base_scale) && options.base_scale > 0.0 ? options.base_scale : 3.0;
    const LayoutHierarchy hierarchy = resolve_layout_hierarchy(nodes);
    const std::vector<std::int64_t> parent_rows = layout_parent_rows(nodes, hierarchy, parent_ids);
    return lay_out_tree(nodes, hierarchy, parent_rows, base_scale, progress);
}

}  // namespace solvane
