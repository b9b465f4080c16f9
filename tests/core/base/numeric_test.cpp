#include "core/base/numeric.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace solvane {
namespace {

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
    EXPECT_TRUE(std::isnan(*parse_real("nan")));
    EXPECT_TRUE(std::isnan(*parse_real("NaN")));
    EXPECT_TRUE(std::signbit(*parse_real("-0.000000")));
}

// The short-decimal shortcut must give exactly what the general parser gives.
TEST(ParseReal, ShortDecimalsMatchTheGeneralParserBitForBit) {
    std::uint64_t state = 12345;
    auto next = [&] { return state = state * 6364136223846793005ULL + 1442695040888963407ULL; };
    for (int i = 0; i < 200000; ++i) {
        const int digits = 1 + static_cast<int>(next() >> 60) % 15;
        std::string text = (next() >> 63) ? "-" : "";
        std::string number;
        for (int d = 0; d < digits; ++d) number.push_back(char('0' + (next() >> 33) % 10));
        const std::size_t point = (next() >> 33) % (number.size() + 1);
        text += number.substr(0, point) + "." + number.substr(point);
        double expected = 0.0;
        std::from_chars(text.data() + (text[0] == '-'), text.data() + text.size(), expected);
        if (text[0] == '-') expected = -expected;
        const double parsed = *parse_real(text);
        ASSERT_EQ(std::memcmp(&parsed, &expected, sizeof parsed), 0) << text;
    }
}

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
