#include "core/base/numeric.h"

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

namespace solvane {

namespace {

constexpr std::uint64_t ZERO_BYTES = 0x3030303030303030;  // eight '0' characters

// The high bit of each byte that is not an ASCII digit. Carries between bytes can only disturb
// bytes above the first non-digit, so the lowest flag is always right.
std::uint64_t non_digit_bytes(std::uint64_t word) {
    return ((word + 0x4646464646464646) | (word - ZERO_BYTES)) & 0x8080808080808080;
}

// The number written by eight digit values, the first in the lowest byte.
std::uint64_t eight_digits_value(std::uint64_t digits) {
    digits = digits * 10 + (digits >> 8);
    return (((digits & 0x000000FF000000FF) * 0x000F424000000064) +
            (((digits >> 16) & 0x000000FF000000FF) * 0x0000271000000001)) >>
           32;
}

// Reads the run of digits from `p` on into `value` and returns where it stops. Eight bytes are
// taken at a time, all within the cell [cell, end): near its end the last eight bytes are taken
// and those before `p` read as leading zeros.
const char* read_digits(const char* cell, const char* p, const char* end, std::uint64_t& value) {
    constexpr std::uint64_t powers[] = {1,      10,      100,      1000,     10000,
                                        100000, 1000000, 10000000, 100000000};
    while (p < end && end - cell >= 8) {
        std::uint64_t word;
        int skip = 0;  // leading bytes that are not ours
        if (end - p >= 8) {
            std::memcpy(&word, p, sizeof word);
        } else {
            std::memcpy(&word, end - 8, sizeof word);
            skip = static_cast<int>(8 - (end - p));
            const std::uint64_t ours = ~std::uint64_t{0} << (8 * skip);
            word = (word & ours) | (ZERO_BYTES & ~ours);
        }
        const std::uint64_t others = non_digit_bytes(word);
        const int stop = others == 0 ? 8 : __builtin_ctzll(others) >> 3;
        const int run = stop - skip;
        if (run <= 0) return p;
        // Bytes from the first non-digit on are shifted out; those shifted in read as zeros.
        value = value * powers[run] + eight_digits_value((word - ZERO_BYTES) << (8 * (8 - stop)));
        p += run;
        if (stop < 8) return p;
    }
    for (; p < end && static_cast<unsigned char>(*p - '0') <= 9; ++p)
        value = value * 10 + static_cast<unsigned>(*p - '0');
    return p;
}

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
    const char* cell = text.data();
    const char* end = cell + text.size();
    const bool negative = *cell == '-';
    const char* first = negative ? cell + 1 : cell;
    std::uint64_t digits = 0;
    const char* p = read_digits(cell, first, end, digits);
    std::ptrdiff_t count = p - first;
    std::ptrdiff_t decimals = 0;
    if (p < end && *p == '.') {
        const char* fraction = p + 1;
        p = read_digits(cell, fraction, end, digits);
        decimals = p - fraction;
        count += decimals;
    }
    // More than 19 digits may have wrapped around, but such cells are left to the general parser.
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
