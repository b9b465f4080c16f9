#pragma once

#include <cstdint>

#include "core/base/random.h"
#include "core/records/node.h"

namespace solvane {

// Every node, links included, gets colour index branch level + 1: the trunk 1, its children 2,
// and so on, ready for the colour palettes (index 0 would resolve to no palette colour).
void assign_color_index(NodeList& nodes);

// Every node off the trunk level spins slowly about one axis, drawn per node in list order (speed,
// then axis); even levels turn one way and odd levels the other. Other rates are left alone.
void apply_idle_motion(NodeList& nodes, Random& rng);

}  // namespace solvane
