/*
 * Checks how numbers become positions from 0 to 1 on a scale and which round values mark its
 * legend. A NumericScale is built from the settings, the column's values and the column's name;
 * position, positions and ticks then have to agree with one another. If they did not, the legend
 * would point at other colours or sizes than the nodes have.
 */
#include "core/mapping/numeric_scale.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

namespace solvane {
namespace {

using ::testing::ElementsAreArray;

std::vector<std::string> tick_labels(const NumericScale& scale) {
    std::vector<std::string> labels;
    for (const LegendTick& tick : scale.ticks()) labels.push_back(tick.label);
    return labels;
}

TEST(NumericScale, TicksAreRoundValuesOfEachTransform) {
    struct Case {
        const char* name;
        ScaleTransform transform;
        std::vector<double> values;
        std::vector<std::string> labels;
    };
    // Ticks stay inside the limits: between 0.13 and 0.91 the multiples of 0.2 run from 0.2 to
    // 0.8. A short log range uses steps of 1, 2 and 5, while twelve decades are thinned to every
    // third power of ten. Equal limits leave a single tick.
    const Case cases[] = {
        {"linear", ScaleTransform::Linear, {0, 100}, {"0", "20", "40", "60", "80", "100"}},
        {"linear, odd limits", ScaleTransform::Linear, {0.13, 0.91}, {"0.2", "0.4", "0.6", "0.8"}},
        {"square root: round values, placed by their roots",
         ScaleTransform::Sqrt,
         {0, 100},
         {"0", "20", "40", "60", "80", "100"}},
        {"log over less than a decade", ScaleTransform::Log, {2, 60}, {"2", "5", "10", "20", "50"}},
        {"log over many decades",
         ScaleTransform::Log,
         {1, 1e12},
         {"1", "1000", "1000000", "1000000000", "1000000000000"}},
        {"quantile: the quartiles",
         ScaleTransform::Quantile,
         {1, 2, 3, 4, 100},
         {"1", "2", "3", "4", "100"}},
        {"one value", ScaleTransform::Linear, {7, 7}, {"7"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MappingSettings settings;
        settings.transform = c.transform;
        const NumericScale scale(settings, c.values, "v");
        EXPECT_THAT(tick_labels(scale), ElementsAreArray(c.labels));
        for (const LegendTick& tick : scale.ticks()) {
            EXPECT_GE(tick.position, 0.0);
            EXPECT_LE(tick.position, 1.0);
            EXPECT_DOUBLE_EQ(tick.position, scale.position(tick.value));
        }
    }
}

TEST(NumericScale, SquareRootTicksSitAtTheirRoots) {
    MappingSettings settings;
    settings.transform = ScaleTransform::Sqrt;
    const std::vector<double> values = {0, 100};
    const NumericScale scale(settings, values, "v");
    // The root of 25 is 5 and the root of 100 is 10, so 25 lies halfway. The second tick is 20,
    // placed at about 0.447.
    EXPECT_DOUBLE_EQ(scale.position(25), 0.5);
    EXPECT_DOUBLE_EQ(scale.ticks()[1].position, std::sqrt(20.0) / 10.0);
}

TEST(NumericScale, BulkPositionsMatchOneByOne) {
    // Unsorted on purpose, with 5 twice, 1e6 beyond the upper limit set below, and -2. A log scale
    // is not among the transforms, as -2 has no logarithm.
    const std::vector<double> values = {5, 1, 9, 5, 3, 1e6, -2};
    for (const ScaleTransform transform :
         {ScaleTransform::Linear, ScaleTransform::Sqrt, ScaleTransform::Quantile}) {
        SCOPED_TRACE(SCALE_TRANSFORM_NAMES[static_cast<int>(transform)]);
        MappingSettings settings;
        settings.transform = transform;
        settings.palette = Palette::BlueWhiteRed;
        settings.centre = 4.0;
        settings.upper = 100.0;
        const NumericScale scale(settings, values, "v");
        // The scale is built without the missing value; the bulk call must pass it through as NaN
        // and keep the other results in their places.
        std::vector<double> with_missing = values;
        with_missing.push_back(std::nan(""));
        const std::vector<double> bulk = scale.positions(with_missing);
        for (std::size_t i = 0; i < values.size(); ++i)
            EXPECT_DOUBLE_EQ(bulk[i], scale.position(values[i])) << values[i];
        EXPECT_TRUE(std::isnan(bulk.back()));
    }
}

TEST(NumericScale, OneLimitGivenMovesTheOtherWhenTheyWouldCross) {
    MappingSettings settings;
    // This lower limit lies above all the data, whose maximum is 10. The given limit is kept, and
    // the one taken from the data moves up to 50 to meet it.
    settings.lower = 50.0;
    const std::vector<double> values = {1, 10};
    const NumericScale scale(settings, values, "v");
    EXPECT_EQ(scale.lower(), 50.0);
    EXPECT_EQ(scale.upper(), 50.0);
    EXPECT_EQ(scale.position(10), 0.5);  // no range: the middle
}

}  // namespace
}  // namespace solvane
