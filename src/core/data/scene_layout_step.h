#pragma once

#include <cstdint>

#include "core/data/import_graph.h"
#include "core/records/node.h"

namespace solvane {

enum class ImportLayout { None, Tree, Force };

// Lays out an imported scene: every parent's children over its topology, and the roots of a
// forest apart from each other, or the whole scene force-directed. False when `progress`
// cancelled, and then no node was moved.
[[nodiscard]] bool lay_out_scene(NodeList& nodes, ImportLayout layout, std::uint64_t seed,
                                 const ImportProgress& progress = {});

}  // namespace solvane
