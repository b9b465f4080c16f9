/*
 * Pins the conversion between 8-bit RGB and HSV with hue, saturation and value as fractions, plus
 * the helper that wraps a hue into the range from 0 up to but excluding 1. Fixed cases cover
 * rounding and out-of-range input, then a set of colours goes to HSV and back and must return
 * unchanged.
 */
#include "hyperglyph_lab/hsv_color.h"

#include <gtest/gtest.h>

#include <vector>

namespace solvane {
namespace {

TEST(HsvColor, ConvertsToRgbWithHalvesToEven) {
    struct Case {
        const char* name;
        double h, s, v;
        Rgb expected;
    };
    // Hue wraps while saturation and value are clamped. Hues 1.25 and -0.75 both become 0.25,
    // halfway from yellow to green, so red is 127.5 and rounds to 128. Value 0.3 gives 76.5, which
    // goes down to the even 76.
    const std::vector<Case> cases = {
        {"red", 0.0, 1.0, 1.0, {255, 0, 0}},
        {"green", 1.0 / 3.0, 1.0, 1.0, {0, 255, 0}},
        {"blue", 2.0 / 3.0, 1.0, 1.0, {0, 0, 255}},
        {"yellow", 1.0 / 6.0, 1.0, 1.0, {255, 255, 0}},
        {"magenta", 5.0 / 6.0, 1.0, 1.0, {255, 0, 255}},
        {"half-saturated cyan", 0.5, 0.5, 1.0, {128, 255, 255}},  // 127.5 -> 128
        {"grey 76.5 rounds down to even", 0.3, 0.0, 0.3, {76, 76, 76}},
        {"grey 178.5 rounds down to even", 0.9, 0.0, 0.7, {178, 178, 178}},
        {"hue above one wraps", 1.25, 1.0, 1.0, {128, 255, 0}},
        {"negative hue wraps", -0.75, 1.0, 1.0, {128, 255, 0}},
        {"saturation clamped to one", 0.0, 2.0, 1.0, {255, 0, 0}},
        {"negative value clamped to black", 0.4, 1.0, -1.0, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(hsv_to_rgb(c.h, c.s, c.v), c.expected);
    }
}

TEST(HsvColor, RgbRoundTripsThroughHsv) {
    const std::vector<Rgb> colours = {{0, 0, 0},      {255, 255, 255}, {255, 0, 0},  {12, 200, 99},
                                      {240, 10, 130}, {77, 77, 200},   {1, 2, 3},    {128, 64, 255},
                                      {200, 180, 20}, {30, 220, 210},  {90, 90, 90}, {254, 1, 254}};
    for (const Rgb& c : colours) {
        SCOPED_TRACE(::testing::Message() << c.r << "," << c.g << "," << c.b);
        const Hsv hsv = rgb_to_hsv(c.r, c.g, c.b);
        EXPECT_GE(hsv.h, 0.0);
        EXPECT_LT(hsv.h, 1.0);
        EXPECT_EQ(hsv_to_rgb(hsv.h, hsv.s, hsv.v), c);
    }
    // Grey has no defined hue, so hue and saturation are both expected to be exactly 0.
    const Hsv grey = rgb_to_hsv(90, 90, 90);
    EXPECT_EQ(grey.h, 0.0);
    EXPECT_EQ(grey.s, 0.0);
    EXPECT_DOUBLE_EQ(grey.v, 90.0 / 255.0);
    EXPECT_DOUBLE_EQ(rgb_to_hsv(0, 0, 255).h, 2.0 / 3.0);
}

TEST(HsvColor, WrapUnitStaysBelowOne) {
    EXPECT_EQ(wrap_unit(0.25), 0.25);
    EXPECT_DOUBLE_EQ(wrap_unit(1.75), 0.75);
    EXPECT_DOUBLE_EQ(wrap_unit(-0.25), 0.75);
    // A full turn is the same hue as 0, so 1.0 itself must not come back.
    EXPECT_EQ(wrap_unit(1.0), 0.0);
    // -1e-17 + 1 rounds to exactly 1 in floating point; the hue is the same as 0.
    EXPECT_EQ(wrap_unit(-1e-17), 0.0);
}

}  // namespace
}  // namespace solvane
