/*
 * Exercises the tree operations on a flat node list: collecting subtrees, moving between siblings,
 * parents and children, placing and creating nodes, and pasting a copied subtree. The hierarchy
 * exists only through parent ids and branch levels, and a parent id of 0 means no parent, even
 * when a node with id 0 is in the list. Links hang below their A-end and name their B-end in the
 * child_id extra, so most operations have a case for them. Small builders make the lists, and
 * results are compared as ids.
 */
#include "core/editing/node_editing.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "support/test_nodes.h"

namespace solvane {
namespace {

using test::make_node;
using ::testing::ElementsAre;

// Changes the node it is given and hands the same one back, so that it can wrap a builder inside
// an initializer list.
NodePtr at_level(NodePtr node, std::int64_t level) {
    node->branch_level = level;
    return node;
}

// The B-end is an ExtraValue, not an id, so that tests can also pass a real such as 12.9 or a
// default value.
NodePtr link(std::int64_t id, std::int64_t a_end, ExtraValue b_end) {
    NodePtr node = make_node(id, a_end, Vec3::Zero(), NODE_TYPE_LINK);
    node->extras.set("child_id", std::move(b_end));
    return node;
}

std::vector<std::int64_t> ids_of(const NodeList& nodes) {
    std::vector<std::int64_t> ids;
    // A null entry shows up as -1, so a wrong result fails the comparison instead of crashing the
    // test.
    for (const NodePtr& node : nodes) ids.push_back(node ? node->id : -1);
    return ids;
}

// An unordered set has no fixed order, so the ids are sorted before they are compared with a list.
std::vector<std::int64_t> sorted(const std::unordered_set<std::int64_t>& ids) {
    std::vector<std::int64_t> list(ids.begin(), ids.end());
    std::sort(list.begin(), list.end());
    return list;
}

// 1 ─ 2 ─ 4        links: 6 from 2 to 5 (A-end inside), 7 from 5 to 4 (only B-end inside)
//   └ 3            node 0 (from a file) with the roots 1 and 5, which have parent 0
// 5
NodeList tree() {
    return {make_node(0, 0), make_node(1, 0), make_node(2, 1), make_node(3, 1),
            make_node(4, 2), make_node(5, 0), link(6, 2, 5),   link(7, 5, 4)};
}

TEST(DescendantsOf, TakesWholeSubtreesWithLinksOfTheirAEnd) {
    const NodeList nodes = tree();
    struct Case {
        const char* name;
        std::unordered_set<std::int64_t> ids;
        std::vector<std::int64_t> expected;
    };
    // From 1, the nodes 2 and 3 are children, 4 follows through 2, and link 6 follows because its
    // parent id is 2. Link 7 has parent 5 and stays out, although its B-end 4 is inside. The ids
    // passed in belong to the result even if no node has them, as 99 shows.
    const Case cases[] = {
        {"root with children, grandchild and a link it starts", {1}, {1, 2, 3, 4, 6}},
        {"a link whose B-end alone is inside stays out", {4}, {4}},
        {"the A-end of a link takes it along", {5}, {5, 7}},
        {"parent id 0 is no parent, even beside a node 0", {0}, {0}},
        {"several ids at once", {3, 5}, {3, 5, 7}},
        {"an id that is in no node", {99}, {99}},
        {"nothing", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sorted(descendants_of(nodes, c.ids)), c.expected);
    }
}

TEST(DescendantsOf, SurvivesAParentCycle) {
    // Each node names the other as its parent, so a walk that did not remember the ids it had seen
    // would never end.
    const NodeList nodes = {make_node(1, 2), make_node(2, 1)};
    EXPECT_EQ(sorted(descendants_of(nodes, {1})), (std::vector<std::int64_t>{1, 2}));
}

TEST(Siblings, FollowLevelForRootsAndTheParentBelow) {
    const NodeList nodes = {make_node(1, 0, Vec3::Zero(), NODE_TYPE_WORLD),
                            make_node(2, 0),
                            make_node(3, 0, Vec3::Zero(), NODE_TYPE_GRID),
                            at_level(make_node(4, 2), 1),
                            make_node(5, 0),
                            at_level(make_node(6, 2), 1),
                            at_level(link(7, 2, 5), 1),
                            at_level(make_node(8, 5), 1),
                            make_node(9, 0, Vec3::Zero(), NODE_TYPE_CAMERA)};
    // The World row and the camera also have parent 0 but are not siblings of the roots, while the
    // grid is.
    EXPECT_THAT(ids_of(siblings_of(nodes, *nodes[1])), ElementsAre(2, 3, 5));
    // Link 7 counts as a sibling because it hangs below the same parent; node 8 has the same level
    // but another parent.
    EXPECT_THAT(ids_of(siblings_of(nodes, *nodes[3])), ElementsAre(4, 6, 7));

    struct Case {
        const char* name;
        // This is an index into the list, not an id: index 4 is the node with id 5.
        std::size_t from;
        int step;
        std::int64_t expected;  // -1: stays
    };
    const Case cases[] = {
        {"next root", 1, +1, 3},
        {"last root wraps to the first", 4, +1, 2},
        {"first root wraps back to the last", 1, -1, 5},
        {"previous child", 5, -1, 4},
        {"last child (a link) wraps", 6, +1, 4},
        {"a World row is not among its siblings", 0, +1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const NodePtr target = sibling_target(nodes, nodes[c.from], c.step);
        EXPECT_EQ(target ? target->id : -1, c.expected);
    }
}

TEST(Navigation, ParentAndChildTargetsSkipWorldAndCameraRowsAndParentZero) {
    // Node 0 and the roots all have parent id 0. A plain search for that id would make node 0 the
    // parent of the roots and of itself.
    const NodeList nodes = {make_node(0, 0),
                            make_node(1, 0, Vec3::Zero(), NODE_TYPE_WORLD),
                            at_level(make_node(2, 1), 1),
                            make_node(3, 0),
                            at_level(make_node(4, 3, Vec3::Zero(), NODE_TYPE_CAMERA), 1),
                            at_level(make_node(5, 3), 1),
                            at_level(make_node(6, 3), 1)};
    auto id_or = [](const NodePtr& node) { return node ? node->id : -1; };
    EXPECT_EQ(id_or(parent_target(nodes, *nodes[3])), -1);  // root: parent 0, though node 0 exists
    EXPECT_EQ(id_or(parent_target(nodes, *nodes[2])), -1);  // parent is the World row
    EXPECT_EQ(id_or(parent_target(nodes, *nodes[5])), 3);
    EXPECT_EQ(id_or(first_child_target(nodes, *nodes[3])), 5);  // the camera row is skipped
    EXPECT_EQ(id_or(first_child_target(nodes, *nodes[5])), -1);
    EXPECT_EQ(id_or(first_child_target(nodes, *nodes[0])), -1);  // roots are not node 0's children
    EXPECT_EQ(id_or(find_node(nodes, 5)), 5);
    EXPECT_EQ(find_node(nodes, 42), nullptr);
}

TEST(Placement, NextRootStepsOnFromTheNewestRootGlyph) {
    struct Case {
        const char* name;
        NodeList nodes;
        double step;
        PlacementXY expected;
    };
    // The newest root decides, not the one furthest right: with roots at 20 and then 5, a step of
    // 5 gives 10. From 357 the step would reach 362, past 360, so x returns to 0 and y goes from
    // 10 to 15. In the fourth case only the glyph at 40 counts, because the last node is at level
    // 1 and so is no root.
    const Case cases[] = {
        {"empty scene", {}, 5.0, {0, 0}},
        {"after the newest root",
         {make_node(1, 0, {20, 0, 0}), make_node(2, 0, {5, 0, 0})},
         5.0,
         {10, 0}},
        {"newest at 357 wraps to a new row, older root further right or not",
         {make_node(1, 0, {359, 0, 0}), make_node(2, 0, {357, 10, 0})},
         5.0,
         {0, 15}},
        {"grids, the World row and cameras are never the last root",
         {make_node(1, 0, {40, 0, 0}), make_node(2, 0, {90, 0, 0}, NODE_TYPE_GRID),
          make_node(3, 0, {90, 0, 0}, NODE_TYPE_WORLD),
          make_node(4, 0, {90, 0, 0}, NODE_TYPE_CAMERA), at_level(make_node(5, 1, {90, 0, 0}), 1)},
         5.0,
         {45, 0}},
        {"step 0 stacks on the newest root", {make_node(1, 0, {12, 3, 0})}, 0.0, {12, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(next_root_position(c.nodes, c.step), c.expected);
    }
}

TEST(Placement, NextChildCountsTheParentsChildrenButNotItsLinks) {
    // Links made here have parent id 1 like the real children, so counting by parent id alone
    // would include them. Node 2 gets a child of its own to show that other parents do not add to
    // the count.
    auto parent_with = [](int children, int links) {
        NodeList nodes = {make_node(1, 0), make_node(2, 0)};
        std::int64_t id = 10;
        for (int i = 0; i < children; ++i) nodes.push_back(make_node(id++, 1));
        for (int i = 0; i < links; ++i) nodes.push_back(link(id++, 1, 2));
        nodes.push_back(make_node(id++, 2));  // another parent's child
        return nodes;
    };
    struct Case {
        const char* name;
        NodeList nodes;
        std::int64_t parent;
        double step;
        PlacementXY expected;
    };
    // With a step of 5 a row holds 360 / 5 = 72 places. After 71 children the next one goes to
    // 355; had the link been counted as the 72nd, the result would be {0, 5}. With step 0 the
    // children share one spot however many there are.
    const Case cases[] = {
        {"first child", parent_with(0, 0), 1, 5.0, {0, 0}},
        {"third child", parent_with(2, 0), 1, 5.0, {10, 0}},
        {"72 children fill a row", parent_with(72, 0), 1, 5.0, {0, 5}},
        {"a link leaves no hole", parent_with(71, 1), 1, 5.0, {355, 0}},
        {"step 0", parent_with(3, 0), 1, 0.0, {0, 0}},
        {"parent id 0 has no children", {make_node(0, 0), make_node(1, 0)}, 0, 5.0, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(next_child_position(c.nodes, c.parent, c.step), c.expected);
    }
}

TEST(NewNodes, RootAndChildRecordsTakeTheDefaults) {
    // The scales differ from one another, and so do the color channels, so a mix-up between them
    // would show.
    const NewObjectDefaults defaults{.geometry = GEO_MESH,
                                     .mesh_id = 3,
                                     .topo = TOPO_SPHERE,
                                     .scale_x = 2,
                                     .scale_y = 3,
                                     .scale_z = 4,
                                     .color = {10, 20, 30, 40}};
    const NodePtr root = make_root_node(defaults, 8, {5, 6}, 1.5);
    // The whole record is compared, so any field not named here must keep the default value of
    // Node.
    Node expected{.id = 8,
                  .type = NODE_TYPE_GLYPH,
                  .translate_x = 5,
                  .translate_y = 6,
                  .translate_z = 1.5,
                  .scale_x = 2,
                  .scale_y = 3,
                  .scale_z = 4,
                  .color_r = 10,
                  .color_g = 20,
                  .color_b = 30,
                  .color_a = 40,
                  .geometry = GEO_MESH,
                  .topo = TOPO_SPHERE,
                  .mesh_id = 3};
    EXPECT_EQ(*root, expected);

    const Node parent{.id = 4, .branch_level = 2};
    const NodePtr child = make_child_node(defaults, 9, parent, {10, 0}, 5);
    // The child is built from the same defaults. Only its id, place in the tree and position
    // differ, so the expected record is adjusted rather than written anew.
    expected.id = 9;
    expected.parent_id = 4;
    expected.branch_level = 3;
    expected.translate_x = 10;
    expected.translate_y = 0;
    expected.translate_z = 5;
    EXPECT_EQ(*child, expected);

    const NewObjectDefaults start;
    EXPECT_EQ(start.geometry, GEO_OCTA);
    EXPECT_EQ(start.topo, TOPO_POINT);
    EXPECT_EQ(start.color, (Rgba{200, 200, 200, 255}));
}

// A copied subtree: 10 (level 2, under 3) ─ 11 ─ 12, links 13 (11 to 12) and 14 (11 to 99).
NodeList clipboard() {
    // The parent 3 is not part of the copy, so pasting has to replace it with the target's parent.
    NodePtr root = at_level(make_node(10, 3, {7, 8, 9}), 2);
    root->extras.set("record_id", std::int64_t{10});
    root->extras.set("ch_input_id", std::int64_t{4});
    NodePtr child = at_level(make_node(11, 10, {1, 2, 3}), 3);
    // This channel binding is held as text, unlike the integer on the root, so clearing has to
    // cope with both kinds.
    child->extras.set("np_ch_out_id", "2");
    return {root, child, at_level(make_node(12, 11), 4), at_level(link(13, 11, 12.9), 4),
            at_level(link(14, 11, 99), 4)};
}

TEST(PastePlan, RenumbersReparentsAndShiftsLevels) {
    const NodeList copies = clipboard();
    // Here 10 is the root of the copy, 50 the first new id, and the last argument tells whether
    // the copy comes from another scene.
    const NodeList pasted = plan_paste(
        copies, 10, 50, {.parent_id = 1, .branch_level = 1, .x = 20, .y = 0, .z = 5}, false);
    // The link to 99 (outside the copy) is left out, but 54 stays used.
    ASSERT_THAT(ids_of(pasted), ElementsAre(50, 51, 52, 53));
    struct Expected {
        std::int64_t parent, level;
    };
    // The root goes from level 2 to 1, and the same shift of -1 applies below it: 3 becomes 2 and
    // 4 becomes 3. Parents follow the new ids, so 10 becomes 50 and 11 becomes 51.
    const Expected expected[] = {{1, 1}, {50, 2}, {51, 3}, {51, 3}};
    for (std::size_t i = 0; i < pasted.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(pasted[i]->parent_id, expected[i].parent);
        EXPECT_EQ(pasted[i]->branch_level, expected[i].level);
    }
    EXPECT_EQ((std::array{pasted[0]->translate_x, pasted[0]->translate_y, pasted[0]->translate_z}),
              (std::array{20.0, 0.0, 5.0}));
    // Inner nodes keep their layout.
    EXPECT_EQ((std::array{pasted[1]->translate_x, pasted[1]->translate_y, pasted[1]->translate_z}),
              (std::array{1.0, 2.0, 3.0}));
    // The B-end, 12.9 read as 12, points at its copy.
    EXPECT_EQ(*pasted[3]->extras.find("child_id"), ExtraValue(std::int64_t{52}));
    // The root's record_id follows its new id of 50. Node 11 had no such extra, and none is added
    // to its copy.
    EXPECT_EQ(*pasted[0]->extras.find("record_id"), ExtraValue(std::int64_t{50}));
    EXPECT_FALSE(pasted[1]->extras.contains("record_id"));
    // Same scene: the channel bindings stay; the clipboard itself is untouched.
    EXPECT_EQ(*pasted[0]->extras.find("ch_input_id"), ExtraValue(std::int64_t{4}));
    EXPECT_EQ(copies[0]->id, 10);
    EXPECT_EQ(copies[0]->branch_level, 2);
    EXPECT_NE(pasted[0].get(), copies[0].get());
}

TEST(PastePlan, AsRootFromAnotherSceneClearsChannelBindings) {
    // The last argument is true here, for a copy from another scene. The target level is 0, so
    // every level drops by 2.
    const NodeList pasted =
        plan_paste(clipboard(), 10, 7, {.parent_id = 0, .branch_level = 0, .x = 5}, true);
    ASSERT_THAT(ids_of(pasted), ElementsAre(7, 8, 9, 10));
    EXPECT_EQ(pasted[0]->parent_id, 0);
    EXPECT_THAT(
        (std::vector{pasted[0]->branch_level, pasted[1]->branch_level, pasted[2]->branch_level}),
        ElementsAre(0, 1, 2));
    EXPECT_EQ(*pasted[0]->extras.find("ch_input_id"), ExtraValue(std::int64_t{0}));
    // The text "2" is replaced by the integer 0, so clearing also changes the kind of the value.
    EXPECT_EQ(*pasted[1]->extras.find("np_ch_out_id"), ExtraValue(std::int64_t{0}));
    // Clearing touches only the bindings a node has and adds no key.
    EXPECT_FALSE(pasted[2]->extras.contains("ch_input_id"));
}

TEST(PastePlan, ALinkCopiedAloneHasNoBEndAndPastesNothing) {
    // B-end 2 is not among the copies, so the link is dropped even though it is the root of the
    // copy. A default value as B-end ends the same way.
    EXPECT_TRUE(plan_paste({link(5, 1, 2)}, 5, 9, {}, false).empty());
    EXPECT_TRUE(plan_paste({link(5, 1, ExtraValue())}, 5, 9, {}, false).empty());
}

}  // namespace
}  // namespace solvane
