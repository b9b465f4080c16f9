/*
 * Pins which doubles fit a 64-bit integer and which texts count as a real or an integer. Tables of
 * fixed cases cover limits and syntax, and a long random run holds parse_real to std::from_chars.
 * Refusals are empty optionals, not errors thrown.
 */
#include "core/base/numeric.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <string>

namespace solvane {
namespace {

// The range is lopsided: -2^63 fits and 2^63 does not. The refused values are the nearest doubles
// outside, as doubles are 1024 apart just below 2^63 and 2048 apart beyond it.
TEST(CheckedInt64, TruncatesOrRefuses) {
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(checked_int64(2.9), 2);
    EXPECT_EQ(checked_int64(-2.9), -2);
    EXPECT_EQ(checked_int64(-9223372036854775808.0), INT64_MIN);
    EXPECT_EQ(checked_int64(9223372036854774784.0), 9223372036854774784);  // largest below 2^63
    EXPECT_FALSE(checked_int64(9223372036854775808.0));
    EXPECT_FALSE(checked_int64(-9223372036854777856.0));
    EXPECT_FALSE(checked_int64(inf));
    EXPECT_FALSE(checked_int64(-inf));
    EXPECT_FALSE(checked_int64(std::nan("")));
}

TEST(ParseReal, AcceptsWholeNumbersOnly) {
    struct Case {
        const char* text;
        std::optional<double> expected;
    };
    // Numbers too large or too small for a double are not refused: 1e400 becomes infinity and
    // 1e-400 becomes 0.
    const Case cases[] = {
        {"1.5", 1.5},
        {"-0.25", -0.25},
        {"+3", 3.0},
        {"1e-05", 1e-05},
        {".5", 0.5},
        {"5.", 5.0},
        {"1e400", std::numeric_limits<double>::infinity()},
        {"1e-400", 0.0},
        {"inf", std::numeric_limits<double>::infinity()},
        {"", std::nullopt},
        {"-", std::nullopt},
        {".", std::nullopt},
        {"1.5x", std::nullopt},
        {" 1", std::nullopt},
        {"+-1", std::nullopt},
        {"1,5", std::nullopt},
        {"0x10", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse_real(c.text), c.expected);
    }
    // These stay out of the table because NaN is unequal even to itself, and -0.0 compares equal
    // to 0.0, so a lost sign would go unseen.
    EXPECT_TRUE(std::isnan(*parse_real("nan")));
    EXPECT_TRUE(std::isnan(*parse_real("NaN")));
    EXPECT_TRUE(std::signbit(*parse_real("-0.000000")));
}

// The plain-decimal shortcut must give exactly what the general parser gives, and refuse what it
// refuses. Cells sit in buffers of their own size, so that a read past a cell's end is caught by
// the address sanitizer.
TEST(ParseReal, PlainDecimalsMatchTheGeneralParserBitForBit) {
    std::uint64_t state = 12345;
    auto next = [&] { return state = state * 6364136223846793005ULL + 1442695040888963407ULL; };
    // The low bits of such a generator repeat after short periods, so the top 31 bits are used.
    auto below = [&](std::uint64_t n) { return (next() >> 33) % n; };
    auto random_cell = [&] {
        std::string text;
        switch (below(3)) {
            case 0: {  // up to 24 digits with a point anywhere
                const std::size_t digits = 1 + below(24);
                for (std::size_t d = 0; d < digits; ++d) text.push_back(char('0' + below(10)));
                text.insert(below(text.size() + 1), ".");
                break;
            }
            case 1: {  // a mantissa near the exact limit, up to 22 decimals
                // The shift of 10 to 49 leaves at most 54 to 15 bits, on both sides of the 53 that
                // a double holds exactly.
                text = std::to_string(next() >> (10 + below(40)));
                const std::size_t decimals = below(23);
                // Keeps at least one digit before the point: 12345 with 2 decimals becomes 123.45,
                // and with 5 or more it stays whole.
                if (decimals < text.size()) text.insert(text.size() - decimals, ".");
                break;
            }
            default: {  // digits mixed with other bytes
                const std::string_view bytes = "0123456789.-e+x/: ";
                const std::size_t length = 1 + below(20);
                for (std::size_t i = 0; i < length; ++i) text.push_back(bytes[below(bytes.size())]);
                if (text[0] == '+') text[0] = '0';  // a plus sign is ours, not from_chars'
                break;
            }
        }
        return (next() >> 63) ? "-" + text : text;
    };
    for (int i = 0; i < 300000; ++i) {
        const std::string text = random_cell();
        double expected = 0.0;
        const char* last = text.data() + text.size();
        const auto [end, error] = std::from_chars(text.data(), last, expected);
        if (error == std::errc::result_out_of_range) continue;  // read as strtod does: tested above
        const auto own = std::make_unique<char[]>(text.size());
        std::memcpy(own.get(), text.data(), text.size());
        const std::optional<double> parsed = parse_real({own.get(), text.size()});
        // from_chars also succeeds on a mere prefix, as in 1.5x, so the text counts as a number
        // only if it was read to its end.
        ASSERT_EQ(parsed.has_value(), error == std::errc() && end == last) << text;
        if (parsed) {
            // Comparing bytes also tells -0.0 from 0.0, which == would not.
            ASSERT_EQ(std::memcmp(&*parsed, &expected, sizeof expected), 0) << text;
        }
    }
}

// The magnitude of INT64_MIN is one above INT64_MAX, so reading the digits as a positive number
// and negating it would fail.
TEST(ParseInt64, RangeAndSyntax) {
    EXPECT_EQ(parse_int64("9223372036854775807"), INT64_MAX);
    EXPECT_EQ(parse_int64("-9223372036854775808"), INT64_MIN);
    EXPECT_EQ(parse_int64("+12"), 12);
    EXPECT_FALSE(parse_int64("9223372036854775808"));
    EXPECT_FALSE(parse_int64("1.0"));
    EXPECT_FALSE(parse_int64(""));
    EXPECT_FALSE(parse_int64("+-1"));
}

}  // namespace
}  // namespace solvane
