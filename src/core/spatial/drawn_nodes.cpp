/*
 * Picks the rows that count as drawn glyphs, in scene order, until the limit is filled.
 */
#include "core/spatial/drawn_nodes.h"

#include "core/spatial/visibility.h"

namespace solvane {

std::vector<std::size_t> drawn_glyph_rows(const NodeList& nodes, bool show_hidden,
                                          std::optional<std::int64_t> draw_limit) {
    std::vector<std::size_t> rows;
    for (std::size_t row = 0; row < nodes.size(); ++row) {
        // Rows passed over use up none of the limit; zero or less gives an empty list.
        if (draw_limit && static_cast<std::int64_t>(rows.size()) >= *draw_limit) break;
        if (counts_toward_draw_limit(*nodes[row], show_hidden)) rows.push_back(row);
    }
    return rows;
}

}  // namespace solvane
