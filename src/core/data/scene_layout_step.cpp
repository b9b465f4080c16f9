#include "core/data/scene_layout_step.h"

#include "core/layout/scene_layout.h"

namespace solvane {

bool lay_out_scene(NodeList& nodes, ImportLayout layout, std::uint64_t seed,
                   const ImportProgress& progress) {
    if (layout == ImportLayout::None) return true;
    LayoutOptions options;
    options.kind = layout == ImportLayout::Force ? LayoutKind::Force : LayoutKind::Tree;
    options.seed = seed;
    // No parents named: every parent's children, and the roots of a forest among themselves.
    return !lay_out_children(nodes, {}, options, progress).cancelled;
}

}  // namespace solvane
