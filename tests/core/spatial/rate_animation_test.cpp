/*
 * Tests animation by per-node rates, which are scaled by elapsed time so that the result does not
 * depend on the frame rate. Advancing reports whether the node moved; a frozen node, a node
 * without rates or a step without positive time does not. Pausing removes the rates from the nodes
 * and later restores them by id. The descendant closure finds which rows are affected when some
 * rows move.
 */
#include "core/spatial/rate_animation.h"

#include <gtest/gtest.h>

namespace solvane {
namespace {

TEST(RateAnimation, SixtyUnitsPerSecondWhateverTheFrameRate) {
    // The frames always add up to one second: at 144 frames each step adds 60 / 144, about 0.417.
    for (int frames : {1, 2, 30, 60, 144}) {
        SCOPED_TRACE(frames);
        Node n;
        n.translate_rate_x = 1.0;
        for (int i = 0; i < frames; ++i) EXPECT_TRUE(advance_rates(n, 1000.0 / frames));
        EXPECT_NEAR(n.translate_x, 60.0, 1e-9);
    }
}

TEST(RateAnimation, OnlyMovingGroupsChange) {
    Node n;
    n.rotate_rate_z = 2.0;
    n.scale_rate_x = -0.5;
    n.scale_x = 1.0;
    // Three cycles add three times each rate: 3 * 2 = 6 for the rotation, and 1 - 3 * 0.5 = -0.5
    // for the scale.
    EXPECT_TRUE(advance_rates(n, RATE_CYCLE_MS * 3));
    EXPECT_DOUBLE_EQ(n.rotate_z, 6.0);
    EXPECT_DOUBLE_EQ(n.scale_x, -0.5);  // not clamped
    EXPECT_EQ(n.translate_x, 0.0);
}

// A pause takes only the moving nodes' rates and gives them back by id, to records that may
// have been added or edited in between.
TEST(RateAnimation, TakenRatesComeBackByIdOnly) {
    NodeList nodes{std::make_shared<Node>(Node{.id = 1}), std::make_shared<Node>(Node{.id = 2})};
    nodes[0]->rotate_rate_z = 12.5;
    nodes[0]->scale_rate_y = -1.0;
    const TakenRates taken = take_rates(nodes);
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_FALSE(has_rate(*nodes[0]));

    nodes.push_back(std::make_shared<Node>(Node{.id = 3}));
    // This edit must survive the restore, so only the rates may be written back and not a whole
    // saved record.
    nodes[0]->translate_x = 4.0;
    give_back_rates(nodes, taken);
    EXPECT_EQ(nodes[0]->rotate_rate_z, 12.5);
    EXPECT_EQ(nodes[0]->scale_rate_y, -1.0);
    EXPECT_EQ(nodes[0]->translate_x, 4.0);
    EXPECT_FALSE(has_rate(*nodes[1]) || has_rate(*nodes[2]));
}

TEST(RateAnimation, FrozenStillAndEmptyStepsDoNothing) {
    Node n;
    n.translate_rate_y = 1.0;
    EXPECT_FALSE(advance_rates(n, 0.0));
    EXPECT_FALSE(advance_rates(n, -16.0));
    n.extras.set("freeze", 1);
    EXPECT_TRUE(is_frozen(n));
    EXPECT_FALSE(advance_rates(n, 1000.0));
    EXPECT_EQ(n.translate_y, 0.0);
    n.extras.set("freeze", 0);
    EXPECT_FALSE(is_frozen(n));
    Node still;
    EXPECT_FALSE(has_rate(still));
    EXPECT_FALSE(advance_rates(still, 16.0));
}

TEST(RateAnimation, DescendantClosure) {
    //        0        4
    //       / \       |
    //      1   2      5
    //      |
    //      3
    const std::vector<std::int64_t> parents{-1, 0, 0, 1, -1, 4};
    const std::vector<std::size_t> from_one{1};
    EXPECT_EQ(rows_with_descendants(parents, from_one), (std::vector<std::size_t>{1, 3}));
    // Row 9 does not exist and is ignored. The result is ascending whatever the input order, and
    // row 5 does not pull in its parent 4.
    const std::vector<std::size_t> several{5, 0, 9};
    EXPECT_EQ(rows_with_descendants(parents, several), (std::vector<std::size_t>{0, 1, 2, 3, 5}));
    const std::vector<std::int64_t> looped{1, 0};  // a damaged cycle still ends
    const std::vector<std::size_t> start{0};
    EXPECT_EQ(rows_with_descendants(looped, start), (std::vector<std::size_t>{0, 1}));
}

}  // namespace
}  // namespace solvane
