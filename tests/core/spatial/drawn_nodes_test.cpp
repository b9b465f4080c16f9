#include "core/spatial/drawn_nodes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/test_nodes.h"

namespace solvane {
namespace {

using test::make_node;
using ::testing::ElementsAre;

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

TEST(DrawnNodes, GlyphsAndGridsAreDrawnButNeitherSettingsRowsNorLinks) {
    const NodeList nodes = mixed_nodes();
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

TEST(DrawnNodes, LinksAreDrawnUnlessHidden) {
    const NodeList nodes = mixed_nodes();
    std::vector<std::int64_t> shown, all;
    for (const NodePtr& n : nodes) {
        if (is_drawn_link(*n, false)) shown.push_back(n->id);
        if (is_drawn_link(*n, true)) all.push_back(n->id);
    }
    EXPECT_THAT(shown, ElementsAre(6));
    EXPECT_THAT(all, ElementsAre(6, 7));
}

}  // namespace
}  // namespace solvane
