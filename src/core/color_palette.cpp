/*
 * Turns a palette id and a colour index into a literal colour. The id is first checked and reduced
 * to its even base, which selects the fixed table, the hue wheel or a two-colour gradient; the
 * index is wrapped and picks the place in it. Inversion for odd ids comes last, so one code path
 * serves both forms of a palette.
 */
#include "core/color_palette.h"

#include <cmath>

namespace solvane {

namespace {

// The position is the colour index, so reordering entries changes what an existing index shows.
constexpr std::array<Rgb, 20> DISTINCT_COLORS = {{
    {50, 101, 101},  {0, 255, 0},     {255, 0, 0},   {0, 0, 255},   {255, 255, 0},
    {152, 0, 255},   {255, 168, 0},   {0, 255, 255}, {255, 0, 255}, {0, 153, 0},
    {185, 153, 102}, {255, 180, 255}, {0, 152, 255}, {185, 255, 0}, {152, 0, 0},
    {127, 127, 127}, {127, 127, 255}, {197, 82, 0},  {0, 0, 0},     {255, 255, 255},
}};

struct Gradient {
    Rgb from, to;
};

// Endpoints of the gradient palettes, indexed by base id / 2 (0 and 1 are not gradients).
constexpr std::array<Gradient, PALETTE_COUNT / 2> GRADIENTS = {{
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

// Modulo that always lands in 0..divisor-1, negative indices included.
std::int64_t wrap(std::int64_t value, std::int64_t divisor) {
    // The built-in % truncates toward zero: -1 % 20 is -1, and adding 20 gives 19.
    const std::int64_t r = value % divisor;
    return r < 0 ? r + divisor : r;
}

int to_byte(double unit) {
    return static_cast<int>(std::lround(unit * 255.0));
}

// Between sector borders one channel ramps while the other two stay at 0 or 255. Hue 0.25 gives h
// = 1.5, sector 1 and q = 0.5, hence {128, 255, 0}. Hue 1.0 folds back to sector 0, red.
Rgb hue_color(double hue) {
    const double h = hue * 6.0;
    const int sector = static_cast<int>(std::floor(h)) % 6;
    const double f = h - std::floor(h);
    const double q = 1.0 - f;
    switch (sector) {
        case 0:
            return {255, to_byte(f), 0};
        case 1:
            return {to_byte(q), 255, 0};
        case 2:
            return {0, 255, to_byte(f)};
        case 3:
            return {0, to_byte(q), 255};
        case 4:
            return {to_byte(f), 0, 255};
        default:
            return {255, 0, to_byte(q)};
    }
}

int lerp_byte(int from, int to, double t) {
    return static_cast<int>(std::lround(from + (to - from) * t));
}

}  // namespace

int palette_index_count(std::int64_t palette_id) {
    return palette_id == PALETTE_20 || palette_id == PALETTE_20_INV ? 20 : 128;
}

Rgb resolve_palette_color(std::int64_t palette_id, std::int64_t color_index) {
    if (palette_id < 0 || palette_id >= PALETTE_COUNT) palette_id = PALETTE_DEFAULT;
    const std::int64_t base = palette_id - palette_id % 2;
    Rgb color;
    if (base == PALETTE_20) {
        color = DISTINCT_COLORS[static_cast<std::size_t>(wrap(color_index, 20))];
    } else {
        // Dividing by 127 makes index 127 reach the end colour exactly.
        const double t = static_cast<double>(wrap(color_index, 128)) / 127.0;
        if (base == PALETTE_RAINBOW) {
            color = hue_color(t);
        } else {
            const Gradient& g = GRADIENTS[static_cast<std::size_t>(base / 2)];
            color = {lerp_byte(g.from.r, g.to.r, t), lerp_byte(g.from.g, g.to.g, t),
                     lerp_byte(g.from.b, g.to.b, t)};
        }
    }
    // Palette 7 at index 0 takes green from base 6, {0, 255, 0}, and returns {255, 0, 255}.
    if (palette_id % 2 == 1) color = {255 - color.r, 255 - color.g, 255 - color.b};
    return color;
}

}  // namespace solvane
