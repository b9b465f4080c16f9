/*
 * Reads a whole string as a real or a 64-bit integer, mainly through std::from_chars, and gives
 * nothing when characters are left over.
 */
#include "core/base/numeric.h"

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace solvane {

std::optional<double> parse_real(std::string_view text) {
    if (text.empty()) return std::nullopt;
    // "12.5" is settled here as 125 / 10; "1e5" stops at the e and goes on to from_chars.
    if (auto value = parse_plain_decimal(text)) return value;
    const char* first = text.data();
    const char* last = first + text.size();
    if (*first == '+') {  // from_chars takes no plus sign
        ++first;
        // from_chars accepts a minus itself, so without this check "+-5" would read as -5.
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
    // Overflow fails here too: 9223372036854775808, one past the largest value, gives nothing
    // instead of wrapping.
    if (error != std::errc() || end != last) return std::nullopt;
    return value;
}

}  // namespace solvane
