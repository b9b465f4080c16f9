/*
 * Numeric rules behind resizing, limiting and moving nodes: a resized scale keeps its sign and a
 * smallest magnitude, a draw limit halves and doubles within the countable nodes, and move
 * divisors depend on the parent. Damaged numbers such as not-a-number or infinity must still give
 * usable results.
 */
#include "core/editing/manipulation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/spatial/topology.h"

namespace solvane {
namespace {

TEST(Manipulation, SizeKeepsTheSignOfAMirroredScale) {
    struct Case {
        double scale, factor, expected;
    };
    // The sign comes from the scale alone: 1.0 times -2.0 gives 0.001, not -2.0. Magnitudes under
    // 0.001 are raised to it, so -0.002 times 0.1 ends at -0.001.
    for (const Case& c : {Case{2.0, 1.5, 3.0}, Case{-2.0, 1.5, -3.0}, Case{0.002, 0.1, 0.001},
                          Case{-0.002, 0.1, -0.001}, Case{-1.0, 0.0, -0.001},
                          Case{1.0, -2.0, 0.001}, Case{-1.0, -2.0, -0.001}, Case{0.0, 2.0, 0.001},
                          Case{std::numeric_limits<double>::quiet_NaN(), 2.0, 0.001}}) {
        SCOPED_TRACE(testing::Message() << c.scale << " x " << c.factor);
        EXPECT_DOUBLE_EQ(std::abs(sized_scale(c.scale, c.factor)), std::abs(c.expected));
        EXPECT_EQ(std::signbit(sized_scale(c.scale, c.factor)), std::signbit(c.expected));
    }
}

TEST(Manipulation, DrawLimitHalvesAndDoubles) {
    // 7 countable nodes: 7 -> 4 (3.5 rounds to even 4) -> 2 -> 1 -> 1; then 2, 4, none.
    std::optional<std::int64_t> limit;
    for (std::int64_t expected : {4, 2, 1, 1}) {
        limit = next_draw_limit(limit, 7, 0.5);
        EXPECT_EQ(limit, expected);
    }
    limit = next_draw_limit(limit, 7, 2.0);
    EXPECT_EQ(limit, 2);
    limit = next_draw_limit(limit, 7, 2.0);
    EXPECT_EQ(limit, 4);
    // Doubling 4 gives 8, more than the 7 countable nodes, so the limit is dropped.
    EXPECT_EQ(next_draw_limit(limit, 7, 2.0), std::nullopt);
    EXPECT_EQ(next_draw_limit(5, 10, 0.5), 2);  // 2.5 rounds to even 2
}

TEST(Manipulation, MoveDivisorsFollowTheParent) {
    EXPECT_EQ(move_divisors(nullptr, Point3{5, 5, 5}), (Point3{1, 1, 1}));

    Node plane;
    plane.topo = TOPO_NONE;
    // Divisors are magnitudes, so -4 becomes 4.
    EXPECT_EQ(move_divisors(&plane, Point3{2, -4, 0.5}), (Point3{2, 4, 0.5}));
    plane.topo_scale = 2.0;
    EXPECT_EQ(move_divisors(&plane, Point3{1, 1, 1}), (Point3{2, 2, 2}));

    Node sphere;
    sphere.topo = TOPO_SPHERE;
    sphere.topo_scale = 4.0;
    // On a sphere only the third axis takes the topo_scale.
    EXPECT_EQ(move_divisors(&sphere, Point3{3, 3, 3}), (Point3{1, 1, 4}));

    Node grid;
    grid.type = NODE_TYPE_GRID;
    grid.topo_scale = 3.0;
    // A grid parent ignores its topo_scale of 3.
    EXPECT_EQ(move_divisors(&grid, Point3{180, 90, 1}), (Point3{180, 90, 1}));
    EXPECT_EQ(move_divisors(&grid, std::nullopt), (Point3{1, 1, 1}));

    Node damaged;
    damaged.topo_scale = std::numeric_limits<double>::quiet_NaN();
    // A divisor must be finite and above zero, hence 1 for infinity and 1e-9 for 0.
    EXPECT_EQ(move_divisors(&damaged, Point3{INFINITY, 0, 2}), (Point3{1, 1e-9, 2}));
}

}  // namespace
}  // namespace solvane
