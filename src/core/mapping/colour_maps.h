#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include "core/records/node.h"

namespace solvane {

// The palettes a mapping colours with (named apart from the cycle keys' palettes of
// color_palette.h: two inline variables of one name are one variable to the linker). The first five
// are continuous colour maps for numbers; Okabe-Ito is a list of distinct colours for categories.
enum class Palette : std::uint8_t { Viridis, Cividis, Magma, Greys, BlueWhiteRed, OkabeIto };
// MAP_ names: the node palettes (core/records/color_palette.h) own PALETTE_COUNT and
// PALETTE_LABELS, and two inline variables of one name are one symbol to the linker.
inline constexpr int MAP_PALETTE_COUNT = 6;
// What the Map panel shows and the saved mapping stores ("viridis", ...).
inline constexpr std::array<std::string_view, MAP_PALETTE_COUNT> MAP_PALETTE_LABELS = {
    "Viridis", "Cividis", "Magma", "Greys", "Blue-White-Red", "Okabe-Ito"};
inline constexpr std::array<std::string_view, MAP_PALETTE_COUNT> MAP_PALETTE_NAMES = {
    "viridis", "cividis", "magma", "greys", "blue_white_red", "okabe_ito"};

[[nodiscard]] std::optional<Palette> palette_named(std::string_view name);
[[nodiscard]] constexpr bool is_continuous(Palette palette) {
    return palette != Palette::OkabeIto;
}
// Blue-white-red runs away from a centre in both directions.
[[nodiscard]] constexpr bool is_diverging(Palette palette) {
    return palette == Palette::BlueWhiteRed;
}

// The colour at `t` in [0, 1] (clamped; a not-a-number reads as 0) of a continuous palette.
// Viridis, cividis and magma are their published 256-entry tables, picked by nearest entry;
// greys and blue-white-red interpolate the ColorBrewer control points (Greys 9, RdBu 11
// reversed) in sRGB. Okabe-Ito spreads its list evenly over [0, 1].
[[nodiscard]] Rgb palette_colour(Palette palette, double t);

// The colours given to categories, in order: Okabe-Ito's seven colours (its black left out, as
// the default background is nearly black), then Paul Tol's nine "muted" colours. Both are
// chosen to stay apart for the common colour-vision deficiencies.
[[nodiscard]] std::span<const Rgb> categorical_colours();
inline constexpr std::size_t CATEGORICAL_COLOUR_COUNT = 16;

// A node whose value is missing (empty, not-a-number, infinite, or text in a numeric column)
// takes this colour: no palette holds magenta, so a missing value never reads as data.
inline constexpr Rgb MAP_MISSING_RGB{255, 0, 255};
// Categories past the kept ones share this grey.
inline constexpr Rgb MAP_OTHER_RGB{150, 150, 150};

}  // namespace solvane
