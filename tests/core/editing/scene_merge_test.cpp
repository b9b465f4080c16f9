/*
 * Checks how nodes of one scene are renumbered and filtered for merging into another, and how
 * branch levels are worked out from parent ids. merge_nodes takes the existing and the incoming
 * list and returns copies of the incoming nodes under new ids, with parents, link ends and record
 * ids rewritten to match, plus counts of what was skipped, dropped, re-rooted or cleared. The
 * returned list holds only the merged nodes, not the existing ones. A link keeps its A-end in
 * parent_id and its B-end in the extra value "child_id", so the two ends are rewritten in
 * different places.
 */
#include "core/editing/scene_merge.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/base/error.h"

namespace solvane {
namespace {

NodePtr make(std::int64_t id, std::int64_t type = NODE_TYPE_GLYPH, std::int64_t parent = 0) {
    return std::make_shared<Node>(Node{.id = id,
                                       .type = type,
                                       .parent_id = parent,
                                       .translate_x = double(id) * 1.5,
                                       .color_r = 17,
                                       .geometry = GEO_CUBE});
}

// The B-end is an ExtraValue and not an id, so that tests can pass text, NaN or fractions as well.
NodePtr link(std::int64_t id, std::int64_t a_end, ExtraValue b_end) {
    NodePtr node = make(id, NODE_TYPE_LINK, a_end);
    node->extras.set("child_id", std::move(b_end));
    return node;
}

std::vector<std::int64_t> ids(const NodeList& nodes) {
    std::vector<std::int64_t> out;
    for (const NodePtr& n : nodes) out.push_back(n->id);
    return out;
}

TEST(MergeNodes, RebasesIdsParentsAndLinkEnds) {
    // The largest id comes first here, so numbering has to continue from the maximum, 10, and not
    // from the last node's 3. Ids 1, 2 and 3 become 11, 12 and 13.
    const NodeList existing{make(10), make(3)};
    const NodeList incoming{make(1), make(2, NODE_TYPE_GLYPH, 1), link(3, 1, 2)};
    const MergeResult r = merge_nodes(existing, incoming);
    EXPECT_EQ(ids(r.nodes), (std::vector<std::int64_t>{11, 12, 13}));
    EXPECT_EQ(r.nodes[1]->parent_id, 11);
    // The level is computed for the merged nodes: 12 hangs below 11, which is a root.
    EXPECT_EQ(r.nodes[1]->branch_level, 1);
    EXPECT_EQ(r.nodes[2]->parent_id, 11);
    EXPECT_EQ(*r.nodes[2]->extras.find("child_id"), ExtraValue(std::int64_t{12}));
    EXPECT_EQ(r.id_map.at(3), 13);
    EXPECT_EQ(r.count, 3);
    EXPECT_EQ(r.nodes[0]->translate_x, 1.5) << "positions are not changed";
    EXPECT_EQ(r.nodes[0]->color_r, 17);
    EXPECT_NE(r.nodes[0], incoming[0]) << "fresh copies";
    EXPECT_EQ(incoming[1]->parent_id, 1) << "the incoming list is unchanged";
}

TEST(MergeNodes, StartsAboveIdsHandedOutBefore) {
    const NodeList incoming{make(1), make(2, NODE_TYPE_GLYPH, 1)};
    struct Case {
        const char* name;
        std::int64_t issued;
        std::vector<std::int64_t> expected;
    };
    // Numbering starts one above the larger of the issued id and the largest id present: max(10,
    // 20) + 1 = 21, and max(10, 5) + 1 = 11.
    for (const Case& c : {Case{"a deleted node's id stays retired", 20, {21, 22}},
                          Case{"issued below the largest id present", 5, {11, 12}}}) {
        SCOPED_TRACE(c.name);
        const MergeResult r = merge_nodes({make(10)}, incoming, c.issued);
        EXPECT_EQ(ids(r.nodes), c.expected);
        EXPECT_EQ(r.nodes[1]->parent_id, c.expected[0]);
    }
}

TEST(MergeNodes, WorldAndCameraRows) {
    const NodeList incoming{make(1, NODE_TYPE_WORLD), make(2, NODE_TYPE_WORLD),
                            make(3, NODE_TYPE_CAMERA), make(4, NODE_TYPE_GLYPH, 1)};
    {
        SCOPED_TRACE("scene without a World row keeps the first incoming one");
        const MergeResult r = merge_nodes({make(5)}, incoming);
        // World row 1 becomes 6 and glyph 4 becomes 7. The skipped rows 2 and 3 use up no ids.
        EXPECT_EQ(ids(r.nodes), (std::vector<std::int64_t>{6, 7}));
        EXPECT_EQ(r.nodes[0]->type, NODE_TYPE_WORLD);
        EXPECT_EQ(r.nodes[1]->parent_id, 6);
        EXPECT_EQ(r.skipped_global, 2);
        EXPECT_EQ(r.rerooted, 0);
    }
    {
        SCOPED_TRACE("scene with a World row drops all of them and re-roots their children");
        const MergeResult r = merge_nodes({make(5, NODE_TYPE_WORLD)}, incoming);
        EXPECT_EQ(ids(r.nodes), (std::vector<std::int64_t>{6}));
        // The glyph's parent was World row 1, which is not merged, so the glyph becomes a root and
        // does not point at a missing node.
        EXPECT_EQ(r.nodes[0]->parent_id, 0);
        EXPECT_EQ(r.skipped_global, 3);
        EXPECT_EQ(r.rerooted, 1);
    }
}

TEST(MergeNodes, LinksWithoutAMergedBEndAreDropped) {
    // Links 3 to 7 are dropped: the first points at a camera, which is not merged, and the others
    // at 0, text, NaN and a number too large for an id. Glyph 1 and link 8 remain.
    const NodeList incoming{make(1),
                            make(2, NODE_TYPE_CAMERA),
                            link(3, 1, 2),
                            link(4, 1, 0),
                            link(5, 1, "junk"),
                            link(6, 1, std::nan("")),
                            link(7, 1, 1e300),
                            link(8, 1, 1.9)};
    const MergeResult r = merge_nodes({}, incoming);
    EXPECT_EQ(r.dropped_links, 5);
    // This has to stop the test on failure, as nodes[1] is read below.
    ASSERT_EQ(r.count, 2);
    EXPECT_EQ(r.nodes[0]->id, 1) << "an empty scene numbers from 1";
    EXPECT_EQ(r.nodes[1]->extras.find("child_id")->as_id(), 1) << "1.9 reads as id 1";
}

TEST(MergeNodes, RecordIdsAndChannelBindings) {
    NodePtr tagged = make(1);
    tagged->extras.set("record_id", 1);
    NodePtr bound = make(2);
    bound->extras.set("ch_input_id", 4);
    bound->extras.set("np_ch_out_id", 0);
    NodePtr zero_bound = make(3);
    zero_bound->extras.set("ch_input_id ", 0);
    NodePtr odd_bound = make(4);
    odd_bound->extras.set("ch_output_id", "x");
    const MergeResult r = merge_nodes({make(9)}, {tagged, bound, zero_bound, odd_bound});
    // The record id follows its node's new id, from 1 to 10. A node that came without one is not
    // given one.
    EXPECT_EQ(*r.nodes[0]->extras.find("record_id"), ExtraValue(std::int64_t{10}));
    EXPECT_FALSE(r.nodes[1]->extras.contains("record_id"));
    EXPECT_EQ(*r.nodes[1]->extras.find("ch_input_id"), ExtraValue(std::int64_t{0}));
    EXPECT_EQ(*r.nodes[3]->extras.find("ch_output_id"), ExtraValue(std::int64_t{0}));
    // The two that count are the 4 and the text "x"; both end up as 0.
    EXPECT_EQ(r.cleared_channels, 2) << "zero bindings do not count";
}

TEST(MergeNodes, RefusesWhenTheIdsWouldRunOut) {
    try {
        (void)merge_nodes({make(INT64_MAX - 1)}, {make(1), make(2)});
        ADD_FAILURE() << "merged";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(),
                     "Cannot merge: the scene's node ids are too close to the largest possible id "
                     "to number 2 more node(s).");
    }
    EXPECT_EQ(merge_nodes({make(INT64_MAX - 1)}, {make(1)}).nodes[0]->id, INT64_MAX);
}

TEST(MergeNodes, EmptyIncomingGivesEmptyResult) {
    const MergeResult r = merge_nodes({make(1)}, {});
    EXPECT_EQ(r.count, 0);
    EXPECT_TRUE(r.nodes.empty());
}

TEST(RecomputeBranchLevels, DepthsCyclesAndForeignParents) {
    // The second argument is the type and the third the parent. Node 4 names a parent that is not
    // in the list, and 5 and 6 name each other.
    NodeList nodes{make(1),       make(2, 5, 1), make(3, 5, 2), make(4, 5, 99),
                   make(5, 5, 6), make(6, 5, 5), make(7, 5, 0)};
    // A cycle has no depth, so its nodes keep the levels they had. These odd values make that
    // visible.
    nodes[4]->branch_level = 42;
    nodes[5]->branch_level = 43;
    recompute_branch_levels(nodes, {1, 2, 3, 4, 5, 6, 7});
    std::vector<std::int64_t> levels;
    for (const NodePtr& n : nodes) levels.push_back(n->branch_level);
    EXPECT_EQ(levels, (std::vector<std::int64_t>{0, 1, 2, 0, 42, 43, 0}));
}

TEST(RecomputeBranchLevels, ParentZeroIsNeverAParentEvenWithANodeZero) {
    NodeList nodes{make(0), make(1, 5, 0)};
    // Starting from 5 shows that the level is really written, not merely left at a default 0.
    nodes[1]->branch_level = 5;
    recompute_branch_levels(nodes, {0, 1});
    EXPECT_EQ(nodes[1]->branch_level, 0);
}

}  // namespace
}  // namespace solvane
