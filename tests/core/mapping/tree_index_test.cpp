/*
 * Checks the tree measures taken from parent ids, and the collapsing of subtrees that builds on
 * them. A TreeIndex is built once from a node list and then passed, with that same list, to
 * collapse_to_depth, which picks the ids to collapse, and to collapse_subtrees, which turns ids
 * into hidden rows and badges. Results are addressed by row, while the collapse requests are given
 * by id.
 */
#include "core/mapping/tree_index.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/test_nodes.h"

namespace solvane {
namespace {

using test::make_node;
using ::testing::ElementsAre;

// 1 ─┬─ 2 ─┬─ 4
//    │     └─ 5 ── 7
//    └─ 3
// 6 (a root), 8 → 9 → 8 (a cycle), 10 below a missing parent, 11 a link on 2.
NodeList tree() {
    NodeList nodes;
    // Ids run from 1 without gaps, so the row of a node is its id minus 1; the row numbers in the
    // tests below depend on it.
    const std::pair<std::int64_t, std::int64_t> pairs[] = {
        {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}, {6, 0}, {7, 5}, {8, 9}, {9, 8}, {10, 99}, {11, 2}};
    for (const auto& [id, parent] : pairs) nodes.push_back(make_node(id, parent));
    nodes.back()->type = NODE_TYPE_LINK;
    return nodes;
}

TEST(TreeIndex, MeasuresDepthChildrenAndSubtrees) {
    const NodeList nodes = tree();
    const TreeIndex index(nodes);
    struct Expect {
        std::int64_t id, depth, children, subtree;
    };
    // Links count as children and in subtrees: node 2 has the children 4, 5 and link 11, and its
    // subtree of 5 adds itself and 7. Node 10 names a parent that is not in the list and is
    // measured as a root of depth 0.
    const Expect expected[] = {{1, 0, 2, 7}, {2, 1, 3, 5},  {3, 1, 0, 1},
                               {4, 2, 0, 1}, {5, 2, 1, 2},  {6, 0, 0, 1},
                               {7, 3, 0, 1}, {10, 0, 0, 1}, {11, 2, 0, 1}};
    for (const Expect& e : expected) {
        SCOPED_TRACE(e.id);
        std::size_t row = 0;
        while (nodes[row]->id != e.id) ++row;
        EXPECT_EQ(index.depth(row), e.depth);
        EXPECT_EQ(index.child_count(row), e.children);
        EXPECT_EQ(index.subtree_size(row), e.subtree);
    }
    // A cycle is cut where the walk meets it: each of its rows is reached once.
    EXPECT_EQ(index.subtree_size(7) + index.subtree_size(8), 3);
    // Every row appears in the walk, and a parent comes before its children. For 8 and 9 both
    // could not hold if each still had the other as parent, so parent_row must give NO_ROW for at
    // least one of them.
    EXPECT_EQ(index.walk_order().size(), nodes.size());
    for (std::size_t i = 0; i < index.walk_order().size(); ++i) {
        const std::size_t row = index.walk_order()[i];
        const std::size_t parent = index.parent_row(row);
        if (parent == TreeIndex::NO_ROW) continue;
        const auto at = std::find(index.walk_order().begin(), index.walk_order().end(), parent);
        EXPECT_LT(at - index.walk_order().begin(), static_cast<std::ptrdiff_t>(i));
    }
}

TEST(CollapseSubtrees, HidesEveryDescendantAndBadgesTheCollapsedNode) {
    const NodeList nodes = tree();
    const TreeIndex index(nodes);
    // The request mixes a node, one of its descendants, a leaf and an id that no node has; the
    // last is ignored rather than refused.
    const CollapseResult result = collapse_subtrees(nodes, index, {2, 5, 3, 404});
    std::vector<std::int64_t> hidden;
    for (std::size_t row = 0; row < nodes.size(); ++row)
        if (result.hidden[row]) hidden.push_back(nodes[row]->id);
    EXPECT_THAT(hidden, ElementsAre(4, 5, 7, 11));
    EXPECT_EQ(result.hidden_count, 4u);
    // 5 lies inside 2's hidden subtree and 3 has no children: only 2 shows a badge.
    ASSERT_EQ(result.badges.size(), 1u);
    EXPECT_EQ(result.badges[0].id, 2);
    EXPECT_EQ(result.badges[0].row, 1u);
    EXPECT_EQ(result.badges[0].hidden, 4);
    // Nothing collapsed hides nothing.
    EXPECT_EQ(collapse_subtrees(nodes, index, {}).hidden_count, 0u);
}

TEST(CollapseSubtrees, ToADepthLeavesNothingDeeperShown) {
    const NodeList nodes = tree();
    const TreeIndex index(nodes);
    // Only nodes at the given depth with something to hide are returned. The cycle is entered at
    // 8, which makes 8 a root with 9 below it, while the roots 6 and 10 have no children and are
    // left out.
    EXPECT_THAT(collapse_to_depth(nodes, index, 0), ElementsAre(1, 8));
    const std::vector<std::int64_t> ids = collapse_to_depth(nodes, index, 1);
    EXPECT_THAT(ids, ElementsAre(2));
    const CollapseResult result = collapse_subtrees(nodes, index, {ids.begin(), ids.end()});
    for (std::size_t row = 0; row < nodes.size(); ++row)
        EXPECT_EQ(result.hidden[row] != 0, index.depth(row) > 1) << nodes[row]->id;
}

TEST(CollapseSubtrees, ToADepthKeepsTheLinksOfItsNodes) {
    // 2 at depth 1 has only a link below it; 3 has a glyph and a link.
    NodeList nodes;
    const std::pair<std::int64_t, std::int64_t> pairs[] = {{1, 0}, {2, 1}, {3, 1},
                                                           {4, 2}, {5, 3}, {6, 3}};
    for (const auto& [id, parent] : pairs) nodes.push_back(make_node(id, parent));
    // Row 3 is node 4 and row 5 is node 6, so the only child of 2 is a link while 3 keeps the
    // glyph 5.
    nodes[3]->type = NODE_TYPE_LINK;
    nodes[5]->type = NODE_TYPE_LINK;
    const TreeIndex index(nodes);
    EXPECT_THAT(collapse_to_depth(nodes, index, 1), ElementsAre(3));
    // Collapsed on purpose, a node hides its links with the rest.
    const CollapseResult result = collapse_subtrees(nodes, index, {2});
    EXPECT_EQ(result.hidden_count, 1u);
}

TEST(CollapseSubtrees, AMillionNodeTreeCollapsesBelowLevelThree) {
    // Ten children a node, six levels: 111,111 nodes, then a chain to a million.
    NodeList nodes;
    nodes.push_back(make_node(1, 0));
    // Ids are handed out level by level: 2 to 11 get parent 1, 12 to 21 get parent 2, and the last
    // id, 1000000, gets parent 100000.
    for (std::int64_t id = 2; id <= 1000000; ++id)
        nodes.push_back(make_node(id, (id - 2) / 10 + 1));
    const TreeIndex index(nodes);
    EXPECT_EQ(index.subtree_size(0), 1000000);
    const std::vector<std::int64_t> ids = collapse_to_depth(nodes, index, 3);
    const CollapseResult result = collapse_subtrees(nodes, index, {ids.begin(), ids.end()});
    // Levels 0 to 3 stay visible, 1 + 10 + 100 + 1000 = 1111 nodes. Each of the 1000 nodes on
    // level 3 has children and so carries a badge.
    EXPECT_EQ(result.hidden_count, 1000000u - 1111u);
    EXPECT_EQ(result.badges.size(), 1000u);
    // The collapsed subtrees do not overlap, so the badge counts must add up to the hidden count
    // with no node counted twice.
    std::int64_t badge_total = 0;
    for (const CollapseBadge& badge : result.badges) badge_total += badge.hidden;
    EXPECT_EQ(badge_total, 1000000 - 1111);
}

}  // namespace
}  // namespace solvane
