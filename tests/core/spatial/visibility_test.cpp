/*
 * Checks the rules that decide whether a node is shown, drawn, picked and counted. One table pairs
 * a node's type, hide flag and collapsed state, and the Show Hidden setting, with the expected
 * answer of each rule. The loop builds a fresh node for each row and puts it to seven functions,
 * so rows share no state and their order does not matter. Since a row fixes all seven answers
 * together, a change to one rule that shifts another shows up in the same row.
 */
#include "core/spatial/visibility.h"

#include <gtest/gtest.h>

namespace solvane {
namespace {

// Sets only the fields that the table varies, plus an id; the rest keep the defaults of Node.
Node node_of(std::int64_t type, bool hidden, bool collapsed = false) {
    Node n;
    n.id = 1;
    n.type = type;
    n.hide = hidden ? 1 : 0;
    n.under_collapsed = collapsed;
    return n;
}

TEST(Visibility, EveryRuleForEveryKindOfNode) {
    struct Case {
        const char* name;
        std::int64_t type;
        bool hidden;
        bool show_hidden;
        bool collapsed;
        // Expected results, in the order of the checks in the loop below. The initializers are
        // positional, so a new rule must take the same place here, in every row and in the loop.
        bool shown, glyph, drawn_glyph, drawn_link, limit, pickable, visible;
    };
    const Case cases[] = {
        // name, type, hidden, show hidden, collapsed; then the rules in the order above.
        {"glyph", NODE_TYPE_GLYPH, false, false, false, true, true, true, false, true, true, true},
        {"hidden glyph", NODE_TYPE_GLYPH, true, false, false, false, true, false, false, false,
         false, false},
        {"hidden glyph, shown", NODE_TYPE_GLYPH, true, true, false, true, true, true, false, true,
         true, false},
        {"other type draws as a glyph", 42, false, false, false, true, true, true, false, true,
         true, true},
        {"grid", NODE_TYPE_GRID, false, false, false, true, true, true, false, true, true, true},
        {"link", NODE_TYPE_LINK, false, false, false, true, false, false, true, false, true, true},
        {"hidden link", NODE_TYPE_LINK, true, false, false, false, false, false, false, false,
         false, false},
        {"hidden link, shown", NODE_TYPE_LINK, true, true, false, true, false, false, true, false,
         true, false},
        {"World row", NODE_TYPE_WORLD, false, false, false, true, false, false, false, false, false,
         false},
        {"Camera row", NODE_TYPE_CAMERA, false, true, false, true, false, false, false, false,
         false, false},
        // A collapsed node above hides a node whatever Show Hidden says, and from the counts.
        {"collapsed glyph", NODE_TYPE_GLYPH, false, false, true, false, true, false, false, false,
         false, false},
        {"collapsed glyph, shown", NODE_TYPE_GLYPH, false, true, true, false, true, false, false,
         false, false, false},
        {"collapsed hidden glyph", NODE_TYPE_GLYPH, true, true, true, false, true, false, false,
         false, false, false},
        {"collapsed link", NODE_TYPE_LINK, false, false, true, false, false, false, false, false,
         false, false},
        {"collapsed grid", NODE_TYPE_GRID, false, false, true, false, true, false, false, false,
         false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Node n = node_of(c.type, c.hidden, c.collapsed);
        EXPECT_EQ(is_shown(n, c.show_hidden), c.shown);
        // Takes no Show Hidden: a glyph stays a glyph when it is hidden or under a collapsed node.
        EXPECT_EQ(is_glyph(n), c.glyph);
        EXPECT_EQ(is_drawn_glyph(n, c.show_hidden), c.drawn_glyph);
        EXPECT_EQ(is_drawn_link(n, c.show_hidden), c.drawn_link);
        EXPECT_EQ(counts_toward_draw_limit(n, c.show_hidden), c.limit);
        EXPECT_EQ(is_pickable(n, c.show_hidden), c.pickable);
        // Also independent of Show Hidden: the row "hidden glyph, shown" is drawn and pickable,
        // yet not counted.
        EXPECT_EQ(counts_as_visible(n), c.visible);
    }
}

}  // namespace
}  // namespace solvane
