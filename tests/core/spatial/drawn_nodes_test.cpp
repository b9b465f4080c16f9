/*
 * Checks which rows of a mixed node list are drawn as glyphs, with hidden nodes shown or left out
 * and with a limit on the count.
 */
#include "core/spatial/drawn_nodes.h"

#include <gtest/gtest.h>

#include "support/test_nodes.h"

namespace solvane {
namespace {

using test::make_node;

// Ids run from 1, so a row is the id minus 1: row 3 is the hidden glyph, row 4 the grid, and rows
// 5 and 6 are links.
NodeList mixed_nodes() {
    NodePtr hidden = make_node(4, 0);
    hidden->hide = 1;
    NodePtr hidden_link = make_node(7, 2, {}, NODE_TYPE_LINK);
    hidden_link->hide = 1;
    return {make_node(1, 0, {}, NODE_TYPE_WORLD),
            make_node(2, 0),
            make_node(3, 0, {}, NODE_TYPE_CAMERA),
            hidden,
            make_node(5, 0, {}, NODE_TYPE_GRID),
            make_node(6, 2, {}, NODE_TYPE_LINK),
            hidden_link,
            make_node(8, 0)};
}

TEST(DrawnGlyphRows, GlyphsAndGridsUpToTheLimitButNeitherSettingsRowsNorLinks) {
    const NodeList nodes = mixed_nodes();
    // No limit is nullopt, while 0 draws nothing. A limit of 2 with hidden nodes left out passes
    // over row 3 without counting it and so reaches row 4.
    const struct {
        const char* name;
        bool show_hidden;
        std::optional<std::int64_t> limit;
        std::vector<std::size_t> rows;
    } cases[] = {
        {"hidden left out", false, std::nullopt, {1, 4, 7}},
        {"hidden shown", true, std::nullopt, {1, 3, 4, 7}},
        {"limit counts drawn nodes only", false, 2, {1, 4}},
        {"limit with hidden shown", true, 2, {1, 3}},
        {"limit of none", false, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(drawn_glyph_rows(nodes, c.show_hidden, c.limit), c.rows);
    }
}

}  // namespace
}  // namespace solvane
