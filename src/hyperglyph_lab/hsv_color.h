#pragma once

#include "core/records/node.h"

namespace solvane {

struct Hsv {
    double h = 0.0;  // [0, 1)
    double s = 0.0;
    double v = 0.0;
};

// `value` modulo 1 in [0, 1): hues wrap around the colour wheel from either side.
[[nodiscard]] double wrap_unit(double value);

// Hue taken modulo 1, saturation and value clamped to [0, 1]; channels are x 255 rounded to the
// nearest integer, exact halves to even.
[[nodiscard]] Rgb hsv_to_rgb(double hue, double saturation, double value);

// Channels 0..255 (clamped) to hue, saturation and value in [0, 1].
[[nodiscard]] Hsv rgb_to_hsv(int r, int g, int b);

}  // namespace solvane
