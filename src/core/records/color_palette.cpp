/*
 * Computes palette colours from a palette id and an index. The id is clamped and split into an
 * even base and an inversion flag; the base selects a fixed table, a hue wheel or a linear
 * gradient, and inversion is applied last, to whichever colour came out.
 */
#include "core/records/color_palette.h"

#include <algorithm>
#include <cmath>

namespace solvane {

namespace {

constexpr std::array<Rgb, 20> DISTINCT_COLORS = {{
    {50, 101, 101},  {0, 255, 0},     {255, 0, 0},   {0, 0, 255},   {255, 255, 0},
    {152, 0, 255},   {255, 168, 0},   {0, 255, 255}, {255, 0, 255}, {0, 153, 0},
    {185, 153, 102}, {255, 180, 255}, {0, 152, 255}, {185, 255, 0}, {152, 0, 0},
    {127, 127, 127}, {127, 127, 255}, {197, 82, 0},  {0, 0, 0},     {255, 255, 255},
}};

struct Gradient {
    Rgb from, to;
};
// Endpoints of the gradient palettes, by base id / 2 (the distinct and rainbow bases have none).
constexpr std::array<Gradient, 13> GRADIENTS = {{
    {},
    {},
    {{0, 0, 255}, {0, 255, 0}},
    {{0, 255, 0}, {255, 0, 0}},
    {{0, 0, 255}, {255, 0, 0}},
    {{152, 0, 255}, {255, 255, 0}},
    {{0, 0, 0}, {255, 0, 0}},
    {{0, 0, 0}, {0, 255, 0}},
    {{0, 0, 0}, {0, 0, 255}},
    {{255, 255, 255}, {255, 0, 0}},
    {{255, 255, 255}, {0, 255, 0}},
    {{255, 255, 255}, {0, 0, 255}},
    {{0, 0, 0}, {255, 255, 255}},
}};

// Expects 0 to 1 and rounds to nearest, halves upward: 0.5 gives 127.5 and so 128.
int channel(double unit) {
    return static_cast<int>(std::lround(unit * 255.0));
}

// Hue t in [0, 1] around the full colour wheel at full saturation and value.
Rgb hue_color(double t) {
    // The wheel closes on itself: t = 1 folds back to 0, so index 127 is the same red as index 0.
    const double h = std::fmod(t, 1.0) * 6.0;
    const int sector = static_cast<int>(h) % 6;
    const double f = h - std::floor(h);
    const double q = 1.0 - f;
    // In each sector one channel is full, one is zero and one ramps, rising with f or falling with
    // q. For t = 0.5, h is 3 and q is 1, which gives cyan.
    switch (sector) {
        case 0:
            return {channel(1), channel(f), channel(0)};
        case 1:
            return {channel(q), channel(1), channel(0)};
        case 2:
            return {channel(0), channel(1), channel(f)};
        case 3:
            return {channel(0), channel(q), channel(1)};
        case 4:
            return {channel(f), channel(0), channel(1)};
        default:
            return {channel(1), channel(0), channel(q)};
    }
}

// Works in both directions: at t = 64/127, 0 to 255 gives 129 and 255 to 0 gives 126.
int lerp(int c0, int c1, double t) {
    return static_cast<int>(std::lround(c0 + (c1 - c0) * t));
}

}  // namespace

int palette_index_count(std::int64_t palette_id) {
    const std::int64_t id = std::clamp<std::int64_t>(palette_id, 0, PALETTE_COUNT - 1);
    return id <= PALETTE_20_INV ? 20 : 128;
}

Rgb resolve_palette_color(std::int64_t palette_id, std::int64_t color_index) {
    const std::int64_t id = std::clamp<std::int64_t>(palette_id, 0, PALETTE_COUNT - 1);
    // Rounds down to the even id of the pair: 9 gives base 8, and gradient slot 4.
    const std::int64_t base = id - id % 2;
    Rgb color;
    if (base == PALETTE_20) {
        color = DISTINCT_COLORS[wrap_index(color_index, 20)];
    } else {
        // Dividing by 127, not 128, lets the last index reach t = 1 and thus the exact end colour.
        const double t = static_cast<double>(wrap_index(color_index, 128)) / 127.0;
        if (base == PALETTE_RAINBOW) {
            color = hue_color(t);
        } else {
            // The base is at least 4 here, so the two empty slots are not reached.
            const Gradient& g = GRADIENTS[base / 2];
            color = {lerp(g.from.r, g.to.r, t), lerp(g.from.g, g.to.g, t),
                     lerp(g.from.b, g.to.b, t)};
        }
    }
    if (id % 2 == 1) color = {255 - color.r, 255 - color.g, 255 - color.b};
    return color;
}

}  // namespace solvane
