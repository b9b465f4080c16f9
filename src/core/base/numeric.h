#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iterator>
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

// The fast paths of the parsers below, for the forms files are written in; they are inline
// because a scene file holds millions of such cells. Each gives exactly what the general parser
// gives, or nothing, and then the general parser decides.

// A whole number of at most 18 digits with an optional sign, every one of which fits 64 bits.
[[nodiscard]] inline std::optional<std::int64_t> parse_plain_integer(std::string_view text) {
    const char* p = text.data();
    const char* end = p + text.size();
    if (p == end) return std::nullopt;
    const bool negative = *p == '-';
    if (negative || *p == '+') ++p;
    if (p == end || end - p > 18) return std::nullopt;
    std::int64_t value = 0;
    for (; p < end; ++p) {
        const unsigned digit = static_cast<unsigned char>(*p) - unsigned{'0'};
        if (digit > 9) return std::nullopt;
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

// A plain decimal ("-12.345000"). When its digits make an integer of at most 2^53 and its scale
// is at most 10^22, both are exact doubles, so one division gives the correctly rounded value:
// the same bits as the general parser, for a fraction of the work.
[[nodiscard]] inline std::optional<double> parse_plain_decimal(std::string_view text) {
    static constexpr double powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                        1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    constexpr std::uint64_t exact_limit = std::uint64_t{1} << 53;
    constexpr std::ptrdiff_t max_digits = 19;  // any 19 digits fit 64 bits
    const char* p = text.data();
    const char* end = p + text.size();
    if (p == end) return std::nullopt;
    const bool negative = *p == '-';
    if (negative) ++p;
    auto is_digit = [](char c) { return static_cast<unsigned char>(c - '0') <= 9; };
    std::uint64_t digits = 0;
    const char* first = p;
    for (; p < end && is_digit(*p); ++p) digits = digits * 10 + static_cast<unsigned>(*p - '0');
    std::ptrdiff_t count = p - first;
    std::ptrdiff_t decimals = 0;
    if (p < end && *p == '.') {
        const char* fraction = ++p;
        for (; p < end && is_digit(*p); ++p) digits = digits * 10 + static_cast<unsigned>(*p - '0');
        decimals = p - fraction;
        count += decimals;
    }
    if (p != end || count == 0 || count > max_digits || digits > exact_limit ||
        decimals >= static_cast<std::ptrdiff_t>(std::size(powers)))
        return std::nullopt;
    const double value = static_cast<double>(digits) / powers[decimals];
    return negative ? -value : value;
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
