/*
 * Covers how many children each node gets per level so that a tree stays near a node budget.
 * Factors are drawn around the depth-th root of the budget, then trimmed from the deepest level
 * upwards until the tree size fits or each factor is 1. The draw tests replay the same seed in a
 * second generator and compare its next value to prove that no extra draw was taken.
 */
#include "hyperglyph_lab/level_counts.h"

#include <gtest/gtest.h>

#include <limits>
#include <set>
#include <vector>

namespace solvane {
namespace {

using Factors = std::vector<std::int64_t>;

TEST(LevelCounts, TreeSizeCountsTheTrunkAndEveryLevel) {
    EXPECT_EQ(tree_size({}), 1);
    EXPECT_EQ(tree_size({3}), 4);
    EXPECT_EQ(tree_size({2, 3}), 1 + 2 + 6);
    EXPECT_EQ(tree_size({1, 1, 1, 1}), 5);
    // Forty levels of 12 exceed 64 bits by the 18th level, so the size must stop at the maximum
    // instead of overflowing.
    EXPECT_EQ(tree_size(Factors(40, 12)), std::numeric_limits<std::int64_t>::max());
}

TEST(LevelCounts, TrimmingLowersTheDeepestFactorFirst) {
    struct Case {
        const char* name;
        Factors factors;
        std::int64_t budget;
        Factors expected;
    };
    // For {4, 4, 4} and budget 10, the last factor falls to 1 (37 nodes), then the middle one
    // (13), then the first falls to 3, giving 1 + 3 + 3 + 3 = 10. A factor never goes below 1, so
    // {3, 3, 3} ends at 4 nodes even with a budget of 2.
    const std::vector<Case> cases = {
        {"fits already", {2, 2}, 100, {2, 2}},
        {"last level gives way", {5, 5}, 20, {5, 2}},
        {"exactly the budget", {5, 3}, 21, {5, 3}},
        {"then the levels above", {4, 4, 4}, 10, {3, 1, 1}},
        {"all ones even above the budget", {3, 3, 3}, 2, {1, 1, 1}},
        {"only the first above one", {4, 1, 1}, 3, {1, 1, 1}},
        {"nothing to trim", {}, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Factors factors = c.factors;
        trim_to_budget(factors, c.budget);
        EXPECT_EQ(factors, c.expected);
    }
}

TEST(LevelCounts, FactorsAreDrawnAroundTheRootOfTheBudgetInLevelOrder) {
    struct Case {
        std::int64_t depth, max_nodes, lo, hi;
    };
    // Centres: 1000^(1/3) = 10, 50^(1/2) = 7.07 -> 7, 1^(1/1) = 1 -> 2, huge budgets -> 12.
    const std::vector<Case> cases = {
        {3, 1000, 8, 12}, {2, 50, 5, 9}, {1, 1, 2, 4}, {3, 1'000'000, 10, 12}, {2, 0, 2, 4}};
    for (const Case& c : cases) {
        for (std::uint64_t seed = 0; seed < 10; ++seed) {
            SCOPED_TRACE(::testing::Message()
                         << "depth " << c.depth << " budget " << c.max_nodes << " seed " << seed);
            Random rng(seed);
            Random reference(seed);
            Factors expected;
            for (std::int64_t i = 0; i < c.depth; ++i)
                expected.push_back(reference.uniform_int(c.lo, c.hi));
            // Trimming comes after the last draw, so the budget does not change how many draws are
            // taken.
            trim_to_budget(expected, c.max_nodes);
            EXPECT_EQ(pick_level_counts(c.depth, c.max_nodes, rng), expected);
            EXPECT_EQ(rng.next_u64(), reference.next_u64());
        }
    }
}

TEST(LevelCounts, NoDepthDrawsNothing) {
    for (std::int64_t depth : {0, -3}) {
        Random rng(8);
        Random reference(8);
        EXPECT_TRUE(pick_level_counts(depth, 500, rng).empty());
        EXPECT_EQ(rng.next_u64(), reference.next_u64());
    }
}

TEST(LevelCounts, OneBranchLevelUnderFiveHundredGivesElevenToThirteenNodes) {
    std::set<std::int64_t> sizes;
    for (std::uint64_t seed = 0; seed < 200; ++seed) {
        Random rng(seed);
        const Factors factors = pick_level_counts(1, 500, rng);
        ASSERT_EQ(factors.size(), 1u);
        sizes.insert(tree_size(factors));
    }
    // The centre is capped at 12, so the factor is 10, 11 or 12 and the trunk adds one. The 200
    // seeds must reach all three sizes.
    EXPECT_EQ(sizes, (std::set<std::int64_t>{11, 12, 13}));
}

TEST(LevelCounts, TinyBudgetLeavesOneNodePerLevel) {
    Random rng(1);
    const Factors factors = pick_level_counts(4, 2, rng);
    EXPECT_EQ(factors, Factors(4, 1));
    // Four levels of one node plus the trunk make 5, above the budget of 2, because levels are not
    // removed.
    EXPECT_EQ(tree_size(factors), 5);
}

}  // namespace
}  // namespace solvane
