/*
 * Converts colours between 0..255 RGB channels and unit hue, saturation and value, using a colour
 * wheel cut into six sectors in both directions. Input outside its range is wrapped or clamped
 * instead of rejected, and wrap_unit brings hues into [0, 1) on both paths.
 */
#include "hyperglyph_lab/hsv_color.h"

#include <algorithm>
#include <cmath>

namespace solvane {

namespace {

int channel_byte(double unit) {
    // nearbyint rounds exact halves to the even neighbour in the default rounding mode.
    return static_cast<int>(std::nearbyint(unit * 255.0));
}

double unit_channel(int byte) {
    return static_cast<double>(std::clamp(byte, 0, 255)) / 255.0;
}

}  // namespace

double wrap_unit(double value) {
    // fmod of an infinity or NaN is NaN, so such hues become 0 first. fmod also keeps the sign:
    // -0.25 stays -0.25 until 1 is added, giving 0.75.
    if (!std::isfinite(value)) return 0.0;
    double wrapped = std::fmod(value, 1.0);
    if (wrapped < 0.0) wrapped += 1.0;
    // A tiny negative value wraps to 1.0 in floating point; 1.0 is the same hue as 0.0.
    return wrapped >= 1.0 ? 0.0 : wrapped;
}

Rgb hsv_to_rgb(double hue, double saturation, double value) {
    const double h = wrap_unit(hue);
    const double s = std::clamp(saturation, 0.0, 1.0);
    const double v = std::clamp(value, 0.0, 1.0);
    double r = v, g = v, b = v;
    if (s > 0.0) {
        const double sector = h * 6.0;
        const auto i = static_cast<int>(sector);  // h < 1, so 0..5
        // Within a sector one channel stays at v, one at p, and the third falls (q) or rises (t)
        // with f. Hue 0.25 at full saturation and value gives sector 1.5, i = 1, f = 0.5 and q =
        // 0.5, hence (128, 255, 0).
        const double f = sector - i;
        const double p = v * (1.0 - s);
        const double q = v * (1.0 - s * f);
        const double t = v * (1.0 - s * (1.0 - f));
        switch (i % 6) {
            case 0:
                r = v, g = t, b = p;
                break;
            case 1:
                r = q, g = v, b = p;
                break;
            case 2:
                r = p, g = v, b = t;
                break;
            case 3:
                r = p, g = q, b = v;
                break;
            case 4:
                r = t, g = p, b = v;
                break;
            default:
                r = v, g = p, b = q;
                break;
        }
    }
    return {channel_byte(r), channel_byte(g), channel_byte(b)};
}

Hsv rgb_to_hsv(int red, int green, int blue) {
    const double r = unit_channel(red);
    const double g = unit_channel(green);
    const double b = unit_channel(blue);
    const double max = std::max({r, g, b});
    const double min = std::min({r, g, b});
    // Greys have no hue; leaving here also keeps both divisors below, range and max, above zero.
    if (max == min) return {0.0, 0.0, max};
    const double range = max - min;
    const double rc = (max - r) / range;
    const double gc = (max - g) / range;
    const double bc = (max - b) / range;
    double sector = 0.0;
    // Exact comparison works because max is a copy of one of the three. The red sector can be
    // negative: (255, 0, 128) gives about -0.50, which wraps to hue 0.92.
    if (r == max) {
        sector = bc - gc;
    } else if (g == max) {
        sector = 2.0 + rc - bc;
    } else {
        sector = 4.0 + gc - rc;
    }
    return {wrap_unit(sector / 6.0), range / max, max};
}

}  // namespace solvane
