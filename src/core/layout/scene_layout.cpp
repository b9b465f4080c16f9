#include "core/layout/scene_layout.h"

#include <cmath>
#include <numbers>
#include <unordered_map>
#include <vector>

#include "core/spatial/topology.h"

namespace solvane {

namespace {

bool is_laid_out(const Node& node) {
    return !is_non_visual_type(node.type) && node.type != NODE_TYPE_LINK;
}

}  // namespace

LayoutResult lay_out_children(NodeList& nodes, std::span<const std::int64_t> parent_ids,
                              const LayoutOptions& /*options*/, const LayoutProgress& progress) {
    std::unordered_map<std::int64_t, std::vector<Node*>> children;
    for (const NodePtr& node : nodes)
        if (node->parent_id != 0 && node->parent_id != node->id && is_laid_out(*node))
            children[node->parent_id].push_back(node.get());
    std::unordered_map<std::int64_t, const Node*> parents;
    for (const NodePtr& node : nodes) parents[node->id] = node.get();

    std::vector<std::int64_t> wanted(parent_ids.begin(), parent_ids.end());
    if (wanted.empty())
        for (const auto& [id, list] : children) wanted.push_back(id);

    LayoutResult result;
    if (progress && !progress(0.0)) return {0, true};
    for (std::int64_t id : wanted) {
        const auto found = children.find(id);
        const auto parent = parents.find(id);
        if (found == children.end() || parent == parents.end()) continue;
        const std::vector<Node*>& list = found->second;
        const double n = static_cast<double>(list.size());
        const double scale = 0.5 / std::sqrt(n);
        const auto columns = static_cast<std::size_t>(std::ceil(std::sqrt(n)));
        for (std::size_t i = 0; i < list.size(); ++i) {
            Node& child = *list[i];
            if (effective_topology(parent->second->topo) == TOPO_SPHERE) {
                const double z = 1.0 - (2.0 * static_cast<double>(i) + 1.0) / n;
                child.translate_x = std::fmod(static_cast<double>(i) * 137.50776405, 360.0);
                child.translate_y = std::asin(z) * 180.0 / std::numbers::pi;
                child.translate_z = 0.0;
            } else {
                child.translate_x = static_cast<double>(i % columns) - 0.5 * columns;
                child.translate_y = static_cast<double>(i / columns) - 0.5 * columns;
                child.translate_z = 0.0;
            }
            child.scale_x = child.scale_y = child.scale_z = scale;
            ++result.placed;
        }
    }
    if (progress) progress(1.0);
    return result;
}

}  // namespace solvane
