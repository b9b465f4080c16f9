#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "core/records/node.h"

namespace solvane {

// Palette ids come in pairs: an even id is a base palette, the odd id after it the same palette
// inverted.
inline constexpr int PALETTE_COUNT = 26;
inline constexpr int PALETTE_DEFAULT = 0;

inline constexpr int PALETTE_20 = 0;
inline constexpr int PALETTE_20_INV = 1;
inline constexpr int PALETTE_RAINBOW = 2;
inline constexpr int PALETTE_RAINBOW_INV = 3;
inline constexpr int PALETTE_BLUE_GREEN = 4;
inline constexpr int PALETTE_BLUE_GREEN_INV = 5;
inline constexpr int PALETTE_GREEN_RED = 6;
inline constexpr int PALETTE_GREEN_RED_INV = 7;
inline constexpr int PALETTE_BLUE_RED = 8;
inline constexpr int PALETTE_BLUE_RED_INV = 9;
inline constexpr int PALETTE_PURPLE_YELLOW = 10;
inline constexpr int PALETTE_PURPLE_YELLOW_INV = 11;
inline constexpr int PALETTE_BLACK_RED = 12;
inline constexpr int PALETTE_BLACK_RED_INV = 13;
inline constexpr int PALETTE_BLACK_GREEN = 14;
inline constexpr int PALETTE_BLACK_GREEN_INV = 15;
inline constexpr int PALETTE_BLACK_BLUE = 16;
inline constexpr int PALETTE_BLACK_BLUE_INV = 17;
inline constexpr int PALETTE_WHITE_RED = 18;
inline constexpr int PALETTE_WHITE_RED_INV = 19;
inline constexpr int PALETTE_WHITE_GREEN = 20;
inline constexpr int PALETTE_WHITE_GREEN_INV = 21;
inline constexpr int PALETTE_WHITE_BLUE = 22;
inline constexpr int PALETTE_WHITE_BLUE_INV = 23;
inline constexpr int PALETTE_GREYSCALE = 24;
inline constexpr int PALETTE_GREYSCALE_INV = 25;

inline constexpr std::array<std::string_view, PALETTE_COUNT> PALETTE_LABELS = {
    "20 Distinct Colors", "20 Distinct Colors (Inverted)",
    "Rainbow Heatmap",    "Rainbow Heatmap (Inverted)",
    "Blue → Green",       "Blue → Green (Inverted)",
    "Green → Red",        "Green → Red (Inverted)",
    "Blue → Red",         "Blue → Red (Inverted)",
    "Purple → Yellow",    "Purple → Yellow (Inverted)",
    "Black → Red",        "Black → Red (Inverted)",
    "Black → Green",      "Black → Green (Inverted)",
    "Black → Blue",       "Black → Blue (Inverted)",
    "White → Red",        "White → Red (Inverted)",
    "White → Green",      "White → Green (Inverted)",
    "White → Blue",       "White → Blue (Inverted)",
    "Greyscale",          "Greyscale (Inverted)",
};

// How many indices a palette has: 20 for the distinct-colour pair, 128 for the others.
[[nodiscard]] int palette_index_count(std::int64_t palette_id);

// The literal colour of an index in a palette. Indices wrap (-1 is the last colour). A palette id
// outside 0..25, which a file can hold, resolves as the nearest valid id.
[[nodiscard]] Rgb resolve_palette_color(std::int64_t palette_id, std::int64_t color_index);

}  // namespace solvane
