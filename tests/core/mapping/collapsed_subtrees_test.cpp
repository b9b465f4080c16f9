#include "core/mapping/collapsed_subtrees.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/spatial/visibility.h"
#include "support/test_nodes.h"

namespace solvane {
namespace {

using test::make_node;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

// 1 ─┬─ 2 ─┬─ 4 ── 6
//    │     └─ 5
//    └─ 3
// 7 (a root with no children), 8 a link on 4.
NodeList tree() {
    NodeList nodes;
    const std::pair<std::int64_t, std::int64_t> pairs[] = {{1, 0}, {2, 1}, {3, 1}, {4, 2},
                                                           {5, 2}, {6, 4}, {7, 0}, {8, 4}};
    for (const auto& [id, parent] : pairs) nodes.push_back(make_node(id, parent));
    nodes.back()->type = NODE_TYPE_LINK;
    return nodes;
}

// The ids the marks hide, in scene order.
std::vector<std::int64_t> marked(const NodeList& nodes) {
    std::vector<std::int64_t> ids;
    for (const NodePtr& node : nodes)
        if (node->under_collapsed) ids.push_back(node->id);
    return ids;
}

TEST(CollapsedSubtrees, CollapseMarksEveryDescendantAndSkipsLeaves) {
    NodeList nodes = tree();
    CollapsedSubtrees collapsed;
    const std::vector<std::int64_t> ids{2, 3, 404};
    // 3 has no children and 404 no node: only 2 collapses.
    EXPECT_EQ(collapsed.collapse(nodes, ids), 1u);
    EXPECT_THAT(collapsed.ids(), UnorderedElementsAre(2));
    EXPECT_THAT(marked(nodes), ElementsAre(4, 5, 6, 8));
    EXPECT_EQ(collapsed.hidden_count(), 4u);
    ASSERT_EQ(collapsed.badges().size(), 1u);
    EXPECT_EQ(collapsed.badges()[0].id, 2);
    EXPECT_EQ(collapsed.badges()[0].hidden, 4);
    // Collapsing it again changes nothing.
    const std::uint64_t revision = collapsed.revision();
    EXPECT_EQ(collapsed.collapse(nodes, ids), 0u);
    EXPECT_EQ(collapsed.revision(), revision);
    // The marks are what the visibility rules read.
    EXPECT_FALSE(is_shown(*nodes[3], true));
    EXPECT_FALSE(is_pickable(*nodes[7], true));
    EXPECT_TRUE(is_drawn_glyph(*nodes[1], false));
}

TEST(CollapsedSubtrees, ALinkIntoAHiddenSubtreeIsHiddenWithIt) {
    NodeList nodes = tree();
    // From 7 (outside) into 6 (below 4), and from 7 to 3 (never hidden here).
    NodePtr into = make_node(9, 7);
    into->type = NODE_TYPE_LINK;
    into->extras.set("child_id", std::int64_t{6});
    NodePtr beside = make_node(10, 7);
    beside->type = NODE_TYPE_LINK;
    beside->extras.set("child_id", std::int64_t{3});
    nodes.push_back(into);
    nodes.push_back(beside);
    CollapsedSubtrees collapsed;
    (void)collapsed.collapse(nodes, std::vector<std::int64_t>{4});
    EXPECT_THAT(marked(nodes), ElementsAre(6, 8, 9));
    EXPECT_EQ(collapsed.hidden_count(), 3u);
    // The badge counts what hangs below the node; the link from outside is not part of it.
    EXPECT_EQ(collapsed.badges()[0].hidden, 2);
    EXPECT_EQ(collapsed.expand_all(nodes), 1u);
    EXPECT_THAT(marked(nodes), IsEmpty());
}

TEST(CollapsedSubtrees, ExpandShowsTheNodeAndKeepsCollapsedNodesBelowIt) {
    struct Case {
        const char* name;
        std::vector<std::int64_t> collapse, expand;
        std::size_t expanded;
        std::vector<std::int64_t> still_collapsed, hidden;
    };
    const Case cases[] = {
        {"the node itself", {2}, {2}, 1, {}, {}},
        {"a collapsed node below stays collapsed", {1, 4}, {1}, 1, {4}, {6, 8}},
        {"a hidden node brings its collapsed ancestors out", {1, 2}, {5}, 2, {}, {}},
        {"a hidden node under a collapsed one below it", {2, 4}, {6}, 2, {}, {}},
        {"a node nothing collapses", {4}, {3}, 0, {4}, {6, 8}},
        {"nothing selected", {4}, {}, 0, {4}, {6, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NodeList nodes = tree();
        CollapsedSubtrees collapsed;
        (void)collapsed.collapse(nodes, c.collapse);
        EXPECT_EQ(collapsed.expand(nodes, c.expand), c.expanded);
        EXPECT_THAT(collapsed.ids(), ::testing::UnorderedElementsAreArray(c.still_collapsed));
        EXPECT_EQ(marked(nodes), c.hidden);
    }
}

TEST(CollapsedSubtrees, ToDepthReplacesWhatWasCollapsedAndExpandAllClearsIt) {
    NodeList nodes = tree();
    CollapsedSubtrees collapsed;
    (void)collapsed.collapse(nodes, std::vector<std::int64_t>{1});
    collapsed.collapse_to_depth(nodes, 1);
    EXPECT_THAT(collapsed.ids(), UnorderedElementsAre(2));
    EXPECT_THAT(marked(nodes), ElementsAre(4, 5, 6, 8));
    collapsed.collapse_to_depth(nodes, 2);
    EXPECT_THAT(collapsed.ids(), UnorderedElementsAre(4));
    EXPECT_THAT(marked(nodes), ElementsAre(6, 8));
    EXPECT_EQ(collapsed.expand_all(nodes), 1u);
    EXPECT_TRUE(collapsed.empty());
    EXPECT_THAT(marked(nodes), IsEmpty());
    EXPECT_THAT(collapsed.badges(), IsEmpty());
    EXPECT_EQ(collapsed.expand_all(nodes), 0u);
}

TEST(CollapsedSubtrees, RefreshFollowsRecordsThatMovedCameOrWent) {
    NodeList nodes = tree();
    CollapsedSubtrees collapsed;
    (void)collapsed.collapse(nodes, std::vector<std::int64_t>{2});
    // 3 moves under 4: now hidden as well.
    nodes[2]->parent_id = 4;
    collapsed.refresh(nodes);
    EXPECT_THAT(marked(nodes), ElementsAre(3, 4, 5, 6, 8));
    EXPECT_EQ(collapsed.badges()[0].hidden, 5);
    // 2 is removed: nothing it hid stays hidden; its id is kept for an undo that brings it back.
    nodes.erase(nodes.begin() + 1);
    collapsed.refresh(nodes);
    EXPECT_THAT(marked(nodes), IsEmpty());
    EXPECT_THAT(collapsed.badges(), IsEmpty());
    // With nothing collapsed, a record that arrives marked (a copy of a hidden one) is cleared.
    collapsed.reset(nodes);
    NodePtr copy = make_node(9, 1);
    copy->under_collapsed = true;
    nodes.push_back(copy);
    collapsed.refresh(nodes);
    EXPECT_FALSE(copy->under_collapsed);
}

TEST(CollapsedSubtrees, ResetClearsEveryMark) {
    NodeList nodes = tree();
    CollapsedSubtrees collapsed;
    (void)collapsed.collapse(nodes, std::vector<std::int64_t>{1});
    collapsed.reset(nodes);
    EXPECT_TRUE(collapsed.empty());
    EXPECT_THAT(marked(nodes), IsEmpty());
    EXPECT_EQ(collapsed.hidden_count(), 0u);
}

TEST(CollapsedSubtrees, TheMarkIsNoFieldOfTheRecord) {
    // Equal records whatever the view hides of them: undo, merge and saving compare fields only.
    Node a = *make_node(1, 0);
    Node b = a;
    b.under_collapsed = true;
    EXPECT_EQ(a, b);
}

}  // namespace
}  // namespace solvane
