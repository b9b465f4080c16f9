#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

#include "core/records/node.h"

namespace solvane {

enum class LayoutKind { Tree, Force };

struct LayoutOptions {
    LayoutKind kind = LayoutKind::Tree;
    std::uint64_t seed = 1;
};

// Told the fraction of the work done, from 0 to 1 and never decreasing; returning false cancels.
using LayoutProgress = std::function<bool(double fraction)>;

struct LayoutResult {
    std::size_t placed = 0;  // nodes whose placement fields were written
    bool cancelled = false;  // when true, no node was changed
};

// Lays out the children of the given parents (every parent of the scene when empty) over each
// parent's topology: writes translate_*, scale_* of the children.
LayoutResult lay_out_children(NodeList& nodes, std::span<const std::int64_t> parent_ids,
                              const LayoutOptions& options, const LayoutProgress& progress = {});

}  // namespace solvane
