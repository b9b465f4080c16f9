#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/records/node.h"

namespace solvane {

// The rows of the glyphs a full frame draws (core/spatial/visibility.h), in scene order and at
// most `draw_limit` of them: the limit decimates in scene order, as the view's does. For what
// must show the scene as the view does without drawing it (exports).
[[nodiscard]] std::vector<std::size_t> drawn_glyph_rows(const NodeList& nodes, bool show_hidden,
                                                        std::optional<std::int64_t> draw_limit);

}  // namespace solvane
