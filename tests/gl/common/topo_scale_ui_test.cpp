/*
 * Checks the conversion between topology scales and positions on a logarithmic slider, in both
 * directions. A decade spans 100 positions, from 0.0001 at 0 to 100 at 600, and values beyond
 * either end stop there.
 */
#include "gl/common/topo_scale_ui.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace solvane {
namespace {

TEST(TopoScaleSlider, MapsValuesToLogarithmicPositions) {
    struct Case {
        double value;
        int position;
    };
    // For 1/180 the logarithm is about -2.255, so (-2.255 + 4) * 100 = 174.5 less a little, giving
    // 174. Zero, negatives and NaN have no usable logarithm and go to 0.
    const Case cases[] = {
        {1.0 / 180.0, 174},
        {1.0, 400},
        {2.0, 430},
        {100.0, 600},
        {1e9, 600},
        {0.0001, 0},
        {0.0, 0},
        {-3.0, 0},
        {0.001, 100},
        {10.0, 500},
        {std::numeric_limits<double>::quiet_NaN(), 0},
        {std::numeric_limits<double>::infinity(), 600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(topo_scale_to_slider(c.value), c.position);
    }
}

TEST(TopoScaleSlider, HalfStepsRoundToEven) {
    // Values whose position computes to an exact half: 12.5, 33.5 and 403.5.
    EXPECT_EQ(topo_scale_to_slider(0.0001333521432163324), 12);
    // Rounding halves up would pass here but turn the 12.5 above into 13.
    EXPECT_EQ(topo_scale_to_slider(0.00021627185237270202), 34);
    EXPECT_EQ(topo_scale_to_slider(std::pow(10.0, 0.035)), 404);
}

TEST(TopoScaleSlider, DecadeTicksGiveCleanValues) {
    const double decades[] = {0.0001, 0.001, 0.01, 0.1, 1.0, 10.0, 100.0};
    for (int tick = 0; tick <= 6; ++tick)
        EXPECT_EQ(slider_to_topo_scale(tick * 100), decades[tick]);
    EXPECT_NEAR(slider_to_topo_scale(1), 0.000102329, 1e-9);
    EXPECT_NEAR(slider_to_topo_scale(150), 0.0031622777, 1e-9);
    // No position may drift when converted to a value and back.
    for (int position = 0; position <= TOPO_SCALE_SLIDER_MAX; ++position)
        ASSERT_EQ(topo_scale_to_slider(slider_to_topo_scale(position)), position);
}

}  // namespace
}  // namespace solvane
