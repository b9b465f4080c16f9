#pragma once

#include <cstdint>

#include "core/data/import_graph.h"
#include "core/records/node.h"

namespace solvane {

enum class ImportLayout { None, Tree, Force };

// Spreads the roots of an imported scene (several trees of a forest) over a square grid on the
// ground plane, far enough apart that neither their glyphs nor their children's meet, then lays
// out every parent's children. False when `progress` cancelled; the nodes may then be partly
// placed.
[[nodiscard]] bool lay_out_scene(NodeList& nodes, ImportLayout layout, std::uint64_t seed,
                                 const ImportProgress& progress = {});

}  // namespace solvane
