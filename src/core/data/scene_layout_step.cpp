#include "core/data/scene_layout_step.h"

#include <cmath>
#include <vector>

#include "core/layout/scene_layout.h"
#include "core/spatial/scene.h"

namespace solvane {

namespace {

// A root keeps its unit scale, drawn base_scale wide, and its children sit on its surface: three
// of its diameters apart, no two trees meet.
constexpr double ROOT_SPACING = 3.0 * DEFAULT_BASE_SCALE;

}  // namespace

bool lay_out_scene(NodeList& nodes, ImportLayout layout, std::uint64_t seed,
                   const ImportProgress& progress) {
    if (layout == ImportLayout::None) return true;
    std::vector<Node*> roots;
    for (const NodePtr& node : nodes)
        if (node->parent_id == 0 && node->type == NODE_TYPE_GLYPH) roots.push_back(node.get());
    const auto columns = static_cast<std::size_t>(std::ceil(std::sqrt(double(roots.size()))));
    const double half = 0.5 * ROOT_SPACING * double(columns - (columns > 0 ? 1 : 0));
    for (std::size_t i = 0; i < roots.size(); ++i) {
        roots[i]->translate_x = ROOT_SPACING * double(i % columns) - half;
        roots[i]->translate_y = ROOT_SPACING * double(i / columns) - half;
        roots[i]->translate_z = 0.0;
    }
    const LayoutOptions options{
        layout == ImportLayout::Force ? LayoutKind::Force : LayoutKind::Tree, seed};
    return !lay_out_children(nodes, {}, options, progress).cancelled;
}

}  // namespace solvane
