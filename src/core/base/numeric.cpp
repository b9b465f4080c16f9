#include "core/base/numeric.h"

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>

namespace solvane {

namespace {

// Plain decimals ("-12.345000", the form files are written in) are what cells hold almost always.
// When their digits make an integer of at most 2^53 and their scale is at most 10^22, both are
// exact doubles, so one division gives the correctly rounded value: the same bits as the general
// parser, for a fraction of the work.
std::optional<double> parse_short_decimal(std::string_view text) {
    static constexpr double powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                        1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    constexpr std::uint64_t exact_limit = std::uint64_t{1} << 53;
    constexpr std::ptrdiff_t max_digits = 19;  // any 19 digits fit 64 bits
    const char* p = text.data();
    const char* end = p + text.size();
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

}  // namespace

std::optional<double> parse_real(std::string_view text) {
    if (text.empty()) return std::nullopt;
    if (auto value = parse_short_decimal(text)) return value;
    const char* first = text.data();
    const char* last = first + text.size();
    if (*first == '+') {  // from_chars takes no plus sign
        ++first;
        if (first == last || *first == '-') return std::nullopt;
    }
    double value = 0.0;
    auto [end, error] = std::from_chars(first, last, value);
    if (error == std::errc::result_out_of_range && end == last) {
        // Underflow reads as zero, overflow as infinity, the way strtod does.
        return std::strtod(std::string(text).c_str(), nullptr);
    }
    if (error != std::errc() || end != last) return std::nullopt;
    return value;
}

std::optional<std::int64_t> parse_int64(std::string_view text) {
    if (text.empty()) return std::nullopt;
    const char* first = text.data();
    const char* last = first + text.size();
    if (*first == '+') {
        ++first;
        if (first == last || *first == '-') return std::nullopt;
    }
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(first, last, value);
    if (error != std::errc() || end != last) return std::nullopt;
    return value;
}

}  // namespace solvane
