/*
 * Turns one drawn base hue into a hue per level, following the rule that the scheme's name
 * selects. Hues may leave the unit range while being computed and are wrapped as they are stored.
 */
#include "hyperglyph_lab/palette_scheme.h"

#include <array>

#include "hyperglyph_lab/hsv_color.h"

namespace solvane {

std::vector<double> make_palette(std::string_view scheme, std::int64_t n, Random& rng) {
    const double base = rng.uniform01();
    // The result thus always holds at least one hue, and the analogous rule below never divides by
    // zero.
    if (n <= 1) return {base};
    constexpr std::array<double, 3> triadic = {0.0, 1.0 / 3.0, 2.0 / 3.0};
    constexpr std::array<double, 3> split = {0.0, 0.42, 0.58};
    std::vector<double> hues;
    hues.reserve(static_cast<std::size_t>(n));
    const auto dn = static_cast<double>(n);
    for (std::int64_t i = 0; i < n; ++i) {
        const auto di = static_cast<double>(i);
        const auto third = static_cast<std::size_t>(i % 3);
        double hue = base;
        if (scheme == "analogous") {
            // Spans 0.2 of the wheel centred on the base: five levels get offsets -0.1, -0.05, 0,
            // 0.05 and 0.1.
            hue = base + (di / (dn - 1.0) - 0.5) * 0.2;
        } else if (scheme == "complementary") {
            hue = i % 2 == 0 ? base : base + 0.5;
        } else if (scheme == "triadic") {
            hue = base + triadic[third];
        } else if (scheme == "split_complementary") {
            hue = base + split[third];
        } else if (scheme == "rainbow") {
            hue = di / dn;
        }
        hues.push_back(wrap_unit(hue));
    }
    return hues;
}

}  // namespace solvane
