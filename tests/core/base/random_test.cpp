/*
 * Checks that draws depend on the seed alone, stay within their bounds and reach every allowed
 * value, and that empty ranges throw an Error. The seeds are fixed, so a failure repeats on every
 * run.
 */
#include "core/base/random.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <set>
#include <string>

namespace solvane {
namespace {

TEST(Random, SameSeedGivesSameSequence) {
    Random a(1234);
    Random b(1234);
    Random other(1235);
    bool differs = false;
    for (int i = 0; i < 100; ++i) {
        const std::uint64_t value = a.next_u64();
        EXPECT_EQ(value, b.next_u64());
        // One differing draw among the hundred is enough, as two seeds may agree on a single value
        // by chance.
        differs = differs || value != other.next_u64();
    }
    EXPECT_TRUE(differs);
}

// A seed must give the same glyphs on every platform and compiler, so the first draws are pinned.
// Seed 0 gives the published reference outputs of xoshiro256** seeded through splitmix64.
TEST(Random, SequenceIsPinned) {
    Random rng(0);
    const std::array<std::uint64_t, 3> expected = {0x99ec5f36cb75f2b4ULL, 0xbf6e1f784956452aULL,
                                                   0x1a5f849d4933e6e0ULL};
    for (std::uint64_t value : expected) EXPECT_EQ(rng.next_u64(), value);
    // A fresh generator, because the first has already moved on by three draws.
    Random reals(7);
    EXPECT_DOUBLE_EQ(reals.uniform_real(-5.0, 5.0), 2.0057648217968964);
}

TEST(Random, UniformRealStaysInRange) {
    Random rng(99);
    for (int i = 0; i < 10000; ++i) {
        const double u = rng.uniform01();
        ASSERT_GE(u, 0.0);
        ASSERT_LT(u, 1.0);
        const double v = rng.uniform_real(-2.5, 4.0);
        ASSERT_GE(v, -2.5);
        // uniform01 excludes 1, but scaling to a range can round up to the upper bound, so that
        // bound is allowed here.
        ASSERT_LE(v, 4.0);
    }
}

TEST(Random, UniformIntCoversBothEnds) {
    struct Case {
        const char* name;
        std::int64_t lo, hi;
    };
    constexpr auto min = std::numeric_limits<std::int64_t>::min();
    constexpr auto max = std::numeric_limits<std::int64_t>::max();
    const Case cases[] = {{"small", 1, 3}, {"negative", -2, 0}, {"single", 5, 5}};
    Random rng(5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::set<std::int64_t> seen;
        for (int i = 0; i < 1000; ++i) {
            const std::int64_t v = rng.uniform_int(c.lo, c.hi);
            ASSERT_GE(v, c.lo);
            ASSERT_LE(v, c.hi);
            seen.insert(v);
        }
        // Both ends count: 1 to 3 gives 3 - 1 + 1 = 3 values, and 5 to 5 gives one. With at most
        // three values, a thousand draws practically cannot miss one.
        EXPECT_EQ(seen.size(), static_cast<std::size_t>(c.hi - c.lo + 1));
    }
    // The full 64-bit range must not overflow the span computation.
    std::set<bool> signs;
    for (int i = 0; i < 64; ++i) signs.insert(rng.uniform_int(min, max) < 0);
    EXPECT_EQ(signs.size(), 2u);
}

// A range is empty only when the lower bound exceeds the upper; equal bounds are valid, as the
// single case above shows.
TEST(Random, EmptyRangesAreRefused) {
    Random rng(1);
    try {
        (void)rng.uniform_int(3, 2);
        FAIL() << "expected an error";
    } catch (const Error& error) {
        EXPECT_STREQ(error.what(), "Cannot draw an integer from the empty range 3 to 2.");
    }
    try {
        (void)rng.choice(std::span<const int>{});
        FAIL() << "expected an error";
    } catch (const Error& error) {
        EXPECT_STREQ(error.what(), "Cannot choose from an empty list.");
    }
}

TEST(Random, ChoiceReachesEveryItem) {
    const std::array<std::string, 3> items = {"a", "b", "c"};
    Random rng(11);
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) seen.insert(rng.choice(std::span<const std::string>(items)));
    EXPECT_EQ(seen.size(), items.size());
}

}  // namespace
}  // namespace solvane
