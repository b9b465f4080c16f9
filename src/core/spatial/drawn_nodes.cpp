#include "core/spatial/drawn_nodes.h"

namespace solvane {

bool is_drawn_glyph(const Node& node, bool show_hidden) {
    return !is_non_visual_type(node.type) && node.type != NODE_TYPE_LINK &&
           (node.hide == 0 || show_hidden);
}

bool is_drawn_link(const Node& node, bool show_hidden) {
    return node.type == NODE_TYPE_LINK && (node.hide == 0 || show_hidden);
}

std::vector<std::size_t> drawn_glyph_rows(const NodeList& nodes, bool show_hidden,
                                          std::optional<std::int64_t> draw_limit) {
    std::vector<std::size_t> rows;
    for (std::size_t row = 0; row < nodes.size(); ++row) {
        if (draw_limit && static_cast<std::int64_t>(rows.size()) >= *draw_limit) break;
        if (is_drawn_glyph(*nodes[row], show_hidden)) rows.push_back(row);
    }
    return rows;
}

}  // namespace solvane
