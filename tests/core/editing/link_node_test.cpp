/*
 * Building a link makes it a child of its A-end, one branch level deeper, with the id of the B-end
 * kept as an extra.
 */
#include "core/editing/link_node.h"

#include <gtest/gtest.h>

namespace solvane {
namespace {

TEST(LinkNode, HangsBelowTheAEndAndNamesTheBEnd) {
    const struct {
        const char* name;
        std::int64_t a_level;
    } cases[] = {{"from a root", 0}, {"from deep in a branch", 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Node a_end{.id = 4, .type = NODE_TYPE_GLYPH, .parent_id = 2, .branch_level = c.a_level};
        // The A-end stands away from the origin, so the zero translate_x expected below shows that
        // the link does not take over its parent's position.
        a_end.translate_x = 5.0;
        const NodePtr link = make_link_node(12, a_end, 9, Rgba{10, 20, 30, 40});
        EXPECT_EQ(link->id, 12);
        EXPECT_EQ(link->type, NODE_TYPE_LINK);
        EXPECT_EQ(link->parent_id, 4);
        EXPECT_EQ(link->branch_level, c.a_level + 1);
        EXPECT_EQ(link->geometry, GEO_LINE);
        EXPECT_EQ(link->topo, 0);
        EXPECT_EQ(link->hide, 0);
        EXPECT_EQ(link->translate_x, 0.0);
        EXPECT_EQ(link->rotate_z, 0.0);
        EXPECT_EQ(link->scale_x, 1.0);
        EXPECT_EQ(link->scale_z, 1.0);
        EXPECT_EQ((Rgba{static_cast<int>(link->color_r), static_cast<int>(link->color_g),
                        static_cast<int>(link->color_b), static_cast<int>(link->color_a)}),
                  (Rgba{10, 20, 30, 40}));
        const std::optional<ExtraValue> b_end = link->extras.find("child_id");
        // The assertion ends the test when the extra is missing, since the next line dereferences
        // the optional.
        ASSERT_TRUE(b_end);
        EXPECT_EQ(b_end->as_id(), std::optional<std::int64_t>(9));
    }
}

}  // namespace
}  // namespace solvane
