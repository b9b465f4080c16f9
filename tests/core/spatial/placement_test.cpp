/*
 * Pins down the layout of newly placed nodes: rows run along x, wrap at a width, and climb in y by
 * one step. One function gives the row length, one maps an ordinal to its offset, and one advances
 * from an existing position. The last test ties them together by walking step by step and
 * comparing with the ordinal formula.
 */
#include "core/spatial/placement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace solvane {
namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double INF = std::numeric_limits<double>::infinity();

TEST(ColumnsPerRow, MultiplesOfTheStepBelowTheWrap) {
    struct Case {
        double step, wrap;
        std::int64_t expected;
    };
    // Columns are the multiples of the step from 0 that stay below the wrap: a step of 7 fits 0 to
    // 357, which is 52, while 360 itself starts a new row. Unusable steps or wraps give 1, never
    // 0. A step of 1e-300 would overflow the integer, so the count saturates.
    const Case cases[] = {
        {5, 360, 72},  {15, 360, 24}, {7, 360, 52},
        {-5, 360, 72}, {360, 360, 1}, {400, 360, 1},
        {0, 360, 1},   {NaN, 360, 1}, {INF, 360, 1},
        {5, -10, 1},   {5, NaN, 1},   {1e-300, 360, std::numeric_limits<std::int64_t>::max()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "step " << c.step << ", wrap " << c.wrap);
        EXPECT_EQ(columns_per_row(c.step, c.wrap), c.expected);
    }
}

TEST(WrappedGridOffset, FillsRowsThenClimbs) {
    struct Case {
        std::int64_t index;
        double step;
        PlacementXY expected;
    };
    // At step 5 a row has 72 columns, so index 145 is row 2, column 1, giving (5, 10). A step of
    // 400 leaves one column, so index 3 climbs to 1200.
    const Case cases[] = {
        {0, 5, {0, 0}},
        {71, 5, {355, 0}},
        {72, 5, {0, 5}},
        {145, 5, {5, 10}},
        {145, -5, {5, 10}},
        {3, 400, {0, 1200}},
        {-4, 5, {0, 0}},
        {7, 0, {0, 0}},
        {7, NaN, {0, 0}},
        {7, INF, {0, 0}},
        {52, 7, {0, 7}},
        {23, 15, {345, 0}},
        {1000, 1e-300, {1000 * 1e-300, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "index " << c.index << ", step " << c.step);
        EXPECT_EQ(wrapped_grid_offset(c.index, c.step), c.expected);
    }
}

TEST(StepFrom, AdvancesAndWraps) {
    struct Case {
        double x, y, step;
        PlacementXY expected;
    };
    // 345 + 15 reaches 360, so x returns to 0 and y rises by 15. An x already past the wrap, such
    // as 400, also starts a new row.
    const Case cases[] = {
        {345, 0, 15, {0, 15}}, {330, 0, 15, {345, 0}}, {330, 0, -15, {345, 0}}, {12, 3, 0, {12, 3}},
        {12, 3, NaN, {12, 3}}, {12, 3, INF, {12, 3}},  {400, 2, 5, {0, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y << " step " << c.step);
        EXPECT_EQ(step_from(c.x, c.y, c.step), c.expected);
    }
}

// A run of new roots and a run of new children lay out alike.
TEST(StepFrom, VisitsTheOrdinalLattice) {
    for (double step : {5.0, 7.0, 15.0, 400.0}) {
        SCOPED_TRACE(step);
        PlacementXY at{};
        for (std::int64_t index = 0; index < 300; ++index) {
            const PlacementXY expected = wrapped_grid_offset(index, step);
            ASSERT_NEAR(at.x, expected.x, 1e-9) << "index " << index;
            ASSERT_NEAR(at.y, expected.y, 1e-9) << "index " << index;
            at = step_from(at.x, at.y, step);
        }
    }
}

}  // namespace
}  // namespace solvane
