#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "core/node.h"

namespace solvane {

inline constexpr int PALETTE_COUNT = 26;
inline constexpr std::int64_t PALETTE_DEFAULT = 0;

// Even ids are base palettes, the odd id after each is the same palette inverted.
inline constexpr std::int64_t PALETTE_20 = 0;
inline constexpr std::int64_t PALETTE_20_INV = 1;
inline constexpr std::int64_t PALETTE_RAINBOW = 2;
inline constexpr std::int64_t PALETTE_RAINBOW_INV = 3;
inline constexpr std::int64_t PALETTE_BLUE_GREEN = 4;
inline constexpr std::int64_t PALETTE_BLUE_GREEN_INV = 5;
inline constexpr std::int64_t PALETTE_GREEN_RED = 6;
inline constexpr std::int64_t PALETTE_GREEN_RED_INV = 7;
inline constexpr std::int64_t PALETTE_BLUE_RED = 8;
inline constexpr std::int64_t PALETTE_BLUE_RED_INV = 9;
inline constexpr std::int64_t PALETTE_PURPLE_YELLOW = 10;
inline constexpr std::int64_t PALETTE_PURPLE_YELLOW_INV = 11;
inline constexpr std::int64_t PALETTE_BLACK_RED = 12;
inline constexpr std::int64_t PALETTE_BLACK_RED_INV = 13;
inline constexpr std::int64_t PALETTE_BLACK_GREEN = 14;
inline constexpr std::int64_t PALETTE_BLACK_GREEN_INV = 15;
inline constexpr std::int64_t PALETTE_BLACK_BLUE = 16;
inline constexpr std::int64_t PALETTE_BLACK_BLUE_INV = 17;
inline constexpr std::int64_t PALETTE_WHITE_RED = 18;
inline constexpr std::int64_t PALETTE_WHITE_RED_INV = 19;
inline constexpr std::int64_t PALETTE_WHITE_GREEN = 20;
inline constexpr std::int64_t PALETTE_WHITE_GREEN_INV = 21;
inline constexpr std::int64_t PALETTE_WHITE_BLUE = 22;
inline constexpr std::int64_t PALETTE_WHITE_BLUE_INV = 23;
inline constexpr std::int64_t PALETTE_GREYSCALE = 24;
inline constexpr std::int64_t PALETTE_GREYSCALE_INV = 25;

inline constexpr std::array<std::string_view, PALETTE_COUNT> PALETTE_LABELS = {
    "20 Distinct Colors",
    "20 Distinct Colors (Inverted)",
    "Rainbow Heatmap",
    "Rainbow Heatmap (Inverted)",
    "Blue \u2192 Green",
    "Blue \u2192 Green (Inverted)",
    "Green \u2192 Red",
    "Green \u2192 Red (Inverted)",
    "Blue \u2192 Red",
    "Blue \u2192 Red (Inverted)",
    "Purple \u2192 Yellow",
    "Purple \u2192 Yellow (Inverted)",
    "Black \u2192 Red",
    "Black \u2192 Red (Inverted)",
    "Black \u2192 Green",
    "Black \u2192 Green (Inverted)",
    "Black \u2192 Blue",
    "Black \u2192 Blue (Inverted)",
    "White \u2192 Red",
    "White \u2192 Red (Inverted)",
    "White \u2192 Green",
    "White \u2192 Green (Inverted)",
    "White \u2192 Blue",
    "White \u2192 Blue (Inverted)",
    "Greyscale",
    "Greyscale (Inverted)"};

// Number of distinct indices of a palette: 20 for the distinct-colour tables, 128 otherwise.
[[nodiscard]] int palette_index_count(std::int64_t palette_id);

// The literal colour of an index in a palette. Indices wrap around (-1 is the last colour); a
// palette id outside the table, which a file can hold, resolves like the default palette.
[[nodiscard]] Rgb resolve_palette_color(std::int64_t palette_id, std::int64_t color_index);

}  // namespace solvane
