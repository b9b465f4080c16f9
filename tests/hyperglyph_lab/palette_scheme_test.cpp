/*
 * Checks how a named colour scheme becomes one hue per level. A base hue is drawn once, and most
 * schemes place their hues at fixed offsets from it, wrapped into the unit range. A second
 * generator with the same seed supplies the expected base and shows that no further draw is taken.
 */
#include "hyperglyph_lab/palette_scheme.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hyperglyph_lab/hsv_color.h"
#include "hyperglyph_lab/hyperglyph_tables.h"

namespace solvane {
namespace {

TEST(PaletteScheme, HuesAreOffsetsFromTheDrawnBase) {
    struct Case {
        std::string scheme;
        std::vector<double> offsets;  // for four levels
    };
    // Analogous hues spread evenly from -0.1 to 0.1 around the base, a step of 0.2 / 3 for four
    // levels. The triadic and split schemes repeat after three hues, so the fourth is the base
    // again. An unknown name acts like monochrome.
    const std::vector<Case> cases = {
        {"monochrome", {0.0, 0.0, 0.0, 0.0}},
        {"analogous", {-0.1, -0.1 / 3.0, 0.1 / 3.0, 0.1}},
        {"complementary", {0.0, 0.5, 0.0, 0.5}},
        {"triadic", {0.0, 1.0 / 3.0, 2.0 / 3.0, 0.0}},
        {"split_complementary", {0.0, 0.42, 0.58, 0.0}},
        {"not_a_scheme", {0.0, 0.0, 0.0, 0.0}},
    };
    for (const Case& c : cases) {
        for (std::uint64_t seed : {3u, 17u, 99u}) {
            SCOPED_TRACE(c.scheme + " seed " + std::to_string(seed));
            Random rng(seed);
            Random reference(seed);
            const double base = reference.uniform01();
            const std::vector<double> hues = make_palette(c.scheme, 4, rng);
            ASSERT_EQ(hues.size(), 4u);
            for (std::size_t i = 0; i < hues.size(); ++i)
                EXPECT_NEAR(hues[i], wrap_unit(base + c.offsets[i]), 1e-12) << "hue " << i;
            EXPECT_EQ(rng.next_u64(), reference.next_u64()) << "one draw only";
        }
    }
}

TEST(PaletteScheme, RainbowOfThreeLevelsIgnoresTheBase) {
    for (std::uint64_t seed = 0; seed < 20; ++seed) {
        Random rng(seed);
        const std::vector<double> hues = make_palette("rainbow", 3, rng);
        ASSERT_EQ(hues.size(), 3u);
        EXPECT_EQ(hues[0], 0.0);
        // Hues are i / n, so three levels give 0, 1/3 and 2/3. Dividing by n - 1 would end on 1,
        // the same hue as 0.
        EXPECT_DOUBLE_EQ(hues[1], 1.0 / 3.0);
        EXPECT_DOUBLE_EQ(hues[2], 2.0 / 3.0);
    }
}

TEST(PaletteScheme, OneLevelOrFewerIsTheBaseAlone) {
    for (std::int64_t n : {1, 0, -2}) {
        SCOPED_TRACE(n);
        Random rng(5);
        Random reference(5);
        // The single-level case comes before the scheme, so even rainbow returns the drawn base.
        // Counts of 0 and -2 still yield one hue, not an empty list.
        EXPECT_EQ(make_palette("rainbow", n, rng), std::vector<double>{reference.uniform01()});
        EXPECT_EQ(rng.next_u64(), reference.next_u64());
    }
}

TEST(PaletteScheme, EveryHueLiesInTheUnitRange) {
    Random rng(2024);
    for (int round = 0; round < 200; ++round) {
        for (std::string_view scheme : PALETTE_SCHEMES) {
            // The level count runs from 1 to 9, and the shared generator moves on with each call,
            // so the bases vary between calls.
            for (double hue : make_palette(scheme, 1 + round % 9, rng)) {
                ASSERT_GE(hue, 0.0) << scheme;
                ASSERT_LT(hue, 1.0) << scheme;
            }
        }
    }
}

}  // namespace
}  // namespace solvane
