#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/records/node.h"

namespace solvane {

// Which nodes a full frame draws, for anything that must show the scene as the view does without
// drawing it (exporters): the rule the node and link passes apply, kept in one place.

// A glyph or World Grid that the node loop draws: any visual type but links, and a hidden node
// only when hidden nodes are shown.
[[nodiscard]] bool is_drawn_glyph(const Node& node, bool show_hidden);

// A link the link pass draws, when its ends resolve.
[[nodiscard]] bool is_drawn_link(const Node& node, bool show_hidden);

// The rows of the drawn glyphs in scene order, at most `draw_limit` of them: the limit
// decimates in scene order, as the view's does.
[[nodiscard]] std::vector<std::size_t> drawn_glyph_rows(const NodeList& nodes, bool show_hidden,
                                                        std::optional<std::int64_t> draw_limit);

}  // namespace solvane
