#pragma once

#include "core/records/node.h"

namespace solvane {

class CommandContext;
class SceneDocument;

// How far (in multiples of its own radius) a node's children may land before the hint speaks,
// and how long the hint stays in the status bar.
inline constexpr double SCATTER_HINT_RATIO = 20.0;
inline constexpr int SCATTER_HINT_MS = 12000;

// After a change that can fling children far away (a new topology): when one of `nodes`, at
// the default topo_scale, now has children beyond SCATTER_HINT_RATIO of its radius, the status
// bar suggests lowering its Topo Scale.
void hint_scattered_children(const SceneDocument& document, const NodeList& nodes,
                             const CommandContext& context);

}  // namespace solvane
