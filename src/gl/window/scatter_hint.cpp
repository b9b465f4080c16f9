/*
 * Shows a status message when a changed node's children lie very far away relative to its radius,
 * naming only the worst parent the scene reports.
 */
#include "gl/window/scatter_hint.h"

#include <QString>
#include <unordered_set>

#include "core/spatial/scene.h"
#include "gl/common/command_context.h"
#include "gl/document/scene_document.h"

namespace solvane {

void hint_scattered_children(const SceneDocument& document, const NodeList& nodes,
                             const CommandContext& context) {
    // A topo_scale someone has already lowered was chosen on purpose.
    std::unordered_set<std::int64_t> candidates;
    for (const NodePtr& node : nodes)
        if (node->topo_scale == DEFAULT_TOPO_SCALE) candidates.insert(node->id);
    // With no node at the default scale, the scene is not searched at all.
    if (candidates.empty()) return;
    const PlacementRatio worst = document.scene()->worst_child_placement_ratio(candidates);
    // A ratio of exactly 20 already gives the hint; 19.9 does not. The message rounds to a whole
    // number, so 23.6 reads as 24x.
    if (worst.ratio < SCATTER_HINT_RATIO) return;
    context.show(
        QString("Node %1: children are now %2x its own radius away — lower its Topo Scale (try "
                "the Ortavo preset, %3) to bring them back in.")
            .arg(worst.parent_id)
            .arg(worst.ratio, 0, 'f', 0)
            .arg(TOPO_SCALE_ORTAVO, 0, 'f', 4),
        SCATTER_HINT_MS);
}

}  // namespace solvane
