#include "core/base/numeric.h"

#include <charconv>
#include <cstdlib>
#include <string>

namespace solvane {

namespace {

// Plain decimals of at most 15 digits ("-12.345000") are what files hold almost always. Their
// digits make an integer below 2^53 and their scale a power of ten below 10^22, both exact in a
// double, so one division gives the correctly rounded value, the same as the general parser.
std::optional<double> parse_short_decimal(std::string_view text) {
    constexpr double powers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const char* p = text.data();
    const char* end = p + text.size();
    const bool negative = *p == '-';
    if (negative) ++p;
    std::int64_t digits = 0;
    int count = 0;
    int decimals = -1;  // digits after the point, once there is one
    for (; p < end; ++p) {
        const unsigned digit = static_cast<unsigned char>(*p) - unsigned{'0'};
        if (digit <= 9) {
            if (++count > 15) return std::nullopt;
            digits = digits * 10 + digit;
            if (decimals >= 0) ++decimals;
        } else if (*p == '.' && decimals < 0) {
            decimals = 0;
        } else {
            return std::nullopt;
        }
    }
    if (count == 0) return std::nullopt;
    const double value = static_cast<double>(digits) / powers[decimals > 0 ? decimals : 0];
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
