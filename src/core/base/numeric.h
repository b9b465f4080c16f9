#pragma once

#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>

namespace solvane {

// Converting a non-finite or out-of-range real to an integer is undefined behaviour in C++, and
// file cells and channel values can hold anything. Every real-to-integer conversion of values
// that come from outside goes through here: truncation toward zero, nothing when the value
// cannot be represented.
[[nodiscard]] inline std::optional<std::int64_t> checked_int64(double value) {
    // 2^63 is exactly representable; every finite double below it truncates into range.
    constexpr double limit = 9223372036854775808.0;
    if (!std::isfinite(value) || value >= limit || value < -limit) return std::nullopt;
    return static_cast<std::int64_t>(value);
}

// Parses the whole of `text` as a number (integer, fixed or exponent form, "nan", "inf").
// Nothing when any character is left over or nothing reads.
[[nodiscard]] std::optional<double> parse_real(std::string_view text);

// Parses the whole of `text` as a plain decimal integer that fits in 64 bits.
[[nodiscard]] std::optional<std::int64_t> parse_int64(std::string_view text);

// A number that is a whole value and fits in 64 bits.
[[nodiscard]] inline bool is_whole(double value) {
    return std::isfinite(value) && std::trunc(value) == value;
}

}  // namespace solvane
