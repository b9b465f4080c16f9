#pragma once

#include "core/records/node.h"

namespace solvane {

// Which nodes the view draws, counts, shows and picks: the one place these rules are written,
// so that passes, panels and exports agree. `show_hidden` is the view's "Show Hidden" setting.

// Not hidden, or hidden nodes are shown; and not inside a collapsed subtree, which Show Hidden
// does not reveal (expanding does).
[[nodiscard]] constexpr bool is_shown(const Node& node, bool show_hidden) {
    return !node.under_collapsed && (node.hide == 0 || show_hidden);
}

// Drawn as a glyph shape at its own transform: neither a World nor a Camera row, nor a link
// (which is drawn between its ends).
[[nodiscard]] constexpr bool is_glyph(const Node& node) {
    return !is_non_visual_type(node.type) && node.type != NODE_TYPE_LINK;
}

[[nodiscard]] constexpr bool is_drawn_glyph(const Node& node, bool show_hidden) {
    return is_glyph(node) && is_shown(node, show_hidden);
}

[[nodiscard]] constexpr bool is_drawn_link(const Node& node, bool show_hidden) {
    return node.type == NODE_TYPE_LINK && is_shown(node, show_hidden);
}

// What the draw limit counts and cuts, in scene order: the drawn glyphs. Links, outlines and
// labels follow their nodes.
[[nodiscard]] constexpr bool counts_toward_draw_limit(const Node& node, bool show_hidden) {
    return is_drawn_glyph(node, show_hidden);
}

// What a click can select in the view: a drawn glyph or a drawn link.
[[nodiscard]] constexpr bool is_pickable(const Node& node, bool show_hidden) {
    return is_drawn_glyph(node, show_hidden) || is_drawn_link(node, show_hidden);
}

// What the scene's "visible" count reports: drawn nodes whose own hide flag is off and that no
// collapsed node hides, whatever Show Hidden says.
[[nodiscard]] constexpr bool counts_as_visible(const Node& node) {
    return !is_non_visual_type(node.type) && node.hide == 0 && !node.under_collapsed;
}

}  // namespace solvane
