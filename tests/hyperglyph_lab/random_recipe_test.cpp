/*
 * Checks random_recipe by replay: a second generator with the same seed takes the same draws by
 * hand, and the fields of the design are compared with the draws that should have fed them. The
 * replay runs through level counts, family, palette and trunk in the test body, then hands the
 * same generator to a helper for each branch level, so one draw out of place upsets the
 * comparisons after it. The remaining tests replay nothing and check properties instead: node
 * totals, the budget, and that geometries and topologies come from the permitted sets.
 */
#include "hyperglyph_lab/random_recipe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <span>
#include <string>

#include "hyperglyph_lab/hsv_color.h"
#include "hyperglyph_lab/hyperglyph_tables.h"
#include "hyperglyph_lab/level_counts.h"
#include "hyperglyph_lab/palette_scheme.h"

namespace solvane {
namespace {

// Returns by value, so a temporary array such as {0, 1, 2} can be passed. The call advances rng,
// so its place among the other draws matters.
template <class T, std::size_t N>
T pick(Random& rng, const std::array<T, N>& items) {
    return rng.choice(std::span<const T>(items));
}

Rgba rgba(const Rgb& rgb, int alpha) {
    return {rgb.r, rgb.g, rgb.b, alpha};
}

// Which optional branches the replays below went through, so the seeds are known to cover them.
struct Coverage {
    // Each set collects the outcomes seen for one yes-or-no draw; once it equals {false, true},
    // both sides of that branch have been replayed.
    std::set<bool> translucent, stretched, angular, gradient;
};

// Replays, from a generator seeded alike, the draws a branch level must take, in their bound
// order, and checks every field of the level against them.
void expect_branch_level(Random& ref, const LevelSpec& level, const GeoFamily& family, double hue,
                         bool translucent, std::int64_t count,
                         std::optional<std::int64_t> inherited_topo, Coverage& coverage) {
    // An inherited topo takes no draw, so ref stays in step only if random_recipe skips that draw
    // as well.
    const std::int64_t topo = inherited_topo ? *inherited_topo : pick(ref, ANGULAR_SAFE_TOPOS);
    const double base = ref.uniform_real(0.5, 1.3);
    std::array<double, 3> scales = {base, base, base};
    const bool stretched = ref.uniform01() < 0.3;
    coverage.stretched.insert(stretched);
    if (stretched) {
        // Axis first, then factor, and neither is drawn for an unstretched level. With base 0.6,
        // axis 1 and factor 2.0 the scales become 0.6, 1.2 and 0.6.
        const std::int64_t axis = pick(ref, std::array<std::int64_t, 3>{0, 1, 2});
        scales[static_cast<std::size_t>(axis)] = std::max(0.5, base * ref.uniform_real(1.4, 2.2));
    }
    const bool angular = ref.uniform01() < 0.75;
    coverage.angular.insert(angular);
    // Drawn in both distribution modes: the value is compared with dist_tz whether angular came
    // out true or false.
    const double spread = ref.uniform_real(1.4, 3.2);
    const double s = ref.uniform_real(0.55, 0.95);
    const double v = ref.uniform_real(0.7, 1.0);
    // An opaque level is 255 without a draw; the conditional keeps uniform_int from running and
    // shifting what follows.
    const int alpha = translucent ? static_cast<int>(ref.uniform_int(140, 210)) : 255;
    std::optional<Rgba> end;
    const bool gradient = ref.uniform01() < 0.6;
    coverage.gradient.insert(gradient);
    if (gradient) {
        // The offset can carry a hue past 1, as 0.95 + 0.1 = 1.05 does, hence the pass through
        // wrap_unit.
        const double end_hue = wrap_unit(hue + ref.uniform_real(-0.12, 0.12));
        // Both factors stay at or below 1, so the end colour is no more saturated and no brighter
        // than the start: s = 0.8 with a factor of 0.75 ends at 0.6.
        const double end_s = s * ref.uniform_real(0.7, 1.0);
        const double end_v = v * ref.uniform_real(0.6, 1.0);
        const int end_alpha = translucent ? static_cast<int>(ref.uniform_int(120, 200)) : 255;
        end = rgba(hsv_to_rgb(end_hue, end_s, end_v), end_alpha);
    }

    // Several expectations from here on draw from ref themselves, so their order is part of the
    // replay: geometry, ratio, step, axis, tilt, then the three rotations. Moving or dropping one
    // shifts the rest. They are EXPECT and not ASSERT because an early return would leave ref
    // behind for the next level.
    EXPECT_EQ(level.count, count);
    EXPECT_EQ(level.geometry, ref.choice(family.members));
    EXPECT_EQ(level.topo, topo);
    // Doubles are compared exactly, without a tolerance, because both sides come from the same
    // generator state and the same range.
    EXPECT_EQ(level.ratio, ref.uniform_real(0.08, 0.35));
    EXPECT_EQ(level.dist_mode, angular ? "angular" : "linear");
    EXPECT_EQ(level.dist_step, ref.uniform_real(1.5, 3.0));
    EXPECT_EQ(level.dist_axis, pick(ref, std::array<std::int64_t, 3>{0, 1, 2}));
    EXPECT_EQ(level.dist_tilt, ref.uniform_real(-30.0, 30.0));
    EXPECT_EQ(level.dist_tz, spread);
    EXPECT_EQ(level.scale_x, scales[0]);
    EXPECT_EQ(level.scale_y, scales[1]);
    EXPECT_EQ(level.scale_z, scales[2]);
    EXPECT_EQ(level.rotate_x, ref.uniform_real(-45.0, 45.0));
    EXPECT_EQ(level.rotate_y, ref.uniform_real(-45.0, 45.0));
    EXPECT_EQ(level.rotate_z, ref.uniform_real(-45.0, 45.0));
    EXPECT_EQ(level.color_start, rgba(hsv_to_rgb(hue, s, v), alpha));
    EXPECT_EQ(level.color_end, end);
    // Compared with a fresh LevelSpec and not a literal, so a changed default needs no edit here.
    const LevelSpec defaults;
    EXPECT_EQ(level.topo_scale_auto, defaults.topo_scale_auto);
    EXPECT_EQ(level.link_geo, std::nullopt);
}

// Covers 4 level counts times 40 seeds, 160 designs, with one Coverage shared by all of them.
TEST(RandomRecipe, EveryValueComesFromItsDrawInTheBoundOrder) {
    Coverage coverage;
    for (std::int64_t branch_levels : {1, 2, 3, 5}) {
        for (std::uint64_t seed = 0; seed < 40; ++seed) {
            SCOPED_TRACE(::testing::Message() << branch_levels << " levels, seed " << seed);
            Random rng(seed);
            const RandomDesign design = random_recipe(branch_levels, 800, rng, "Probe");

            Random ref(seed);
            // The trunk always has a count of 1, so factors are drawn for the other levels alone;
            // a single branch level asks for 0 of them.
            const std::vector<std::int64_t> factors =
                pick_level_counts(branch_levels - 1, 800, ref);
            const GeoFamily family = pick(ref, GEO_FAMILIES);
            const std::string_view scheme = pick(ref, PALETTE_SCHEMES);
            // make_palette receives ref too, so it has to run after the scheme is picked and
            // before the translucent draw.
            const std::vector<double> hues = make_palette(scheme, branch_levels, ref);
            const bool translucent = ref.uniform01() < 0.3;
            coverage.translucent.insert(translucent);

            // Must stop the test on a mismatch: the code below reads levels[0] and factors[i - 1],
            // which stay in range only while there is one factor per level after the trunk.
            ASSERT_EQ(design.recipe.levels.size(), factors.size() + 1);
            EXPECT_EQ(design.recipe.name, "Probe");
            EXPECT_EQ(design.metadata.generation_mode, GenerationMode::Random);
            EXPECT_EQ(design.metadata.parent_design_id, "");
            EXPECT_EQ(design.metadata.geometry_family, family.name);
            EXPECT_EQ(design.metadata.palette_scheme, scheme);
            EXPECT_EQ(design.metadata.translucent, translucent ? "True" : "False");
            EXPECT_EQ(design.metadata.level_counts, factors);

            // The trunk has its own order and ranges: colour first, then topo, then a single scale
            // draw that serves all three axes. Its missing end colour, linear mode and zero step
            // take no draw.
            const LevelSpec& trunk = design.recipe.levels[0];
            const double s = ref.uniform_real(0.55, 0.9);
            const double v = ref.uniform_real(0.75, 1.0);
            const int alpha = translucent ? static_cast<int>(ref.uniform_int(160, 220)) : 255;
            EXPECT_EQ(trunk.color_start, rgba(hsv_to_rgb(hues[0], s, v), alpha));
            EXPECT_EQ(trunk.color_end, std::nullopt);
            EXPECT_EQ(trunk.topo, pick(ref, ANGULAR_SAFE_TOPOS));
            const double scale = ref.uniform_real(0.5, 1.6);
            EXPECT_EQ(trunk.scale_x, scale);
            EXPECT_EQ(trunk.scale_y, scale);
            EXPECT_EQ(trunk.scale_z, scale);
            EXPECT_EQ(trunk.count, 1);
            EXPECT_EQ(trunk.geometry, ref.choice(family.members));
            EXPECT_EQ(trunk.ratio, ref.uniform_real(0.1, 0.3));
            EXPECT_EQ(trunk.dist_mode, "linear");
            EXPECT_EQ(trunk.dist_step, 0.0);
            EXPECT_EQ(trunk.rotate_x, ref.uniform_real(0.0, 360.0));
            EXPECT_EQ(trunk.rotate_y, ref.uniform_real(0.0, 360.0));
            EXPECT_EQ(trunk.rotate_z, ref.uniform_real(0.0, 360.0));

            for (std::size_t i = 1; i < design.recipe.levels.size(); ++i) {
                SCOPED_TRACE(::testing::Message() << "level " << i);
                // The last level reuses the topo of the level before it. With two levels, i = 1 is
                // already the last, so it takes the trunk's.
                const bool last = i + 1 == design.recipe.levels.size();
                expect_branch_level(
                    ref, design.recipe.levels[i], family, hues[i % hues.size()], translucent,
                    factors[i - 1],
                    last ? std::optional(design.recipe.levels[i - 1].topo) : std::nullopt,
                    coverage);
            }
            // Equal next values mean both generators stand at the same point, which also catches a
            // surplus draw after the last compared field.
            EXPECT_EQ(rng.next_u64(), ref.next_u64()) << "no draw more, no draw less";
        }
    }
    // Without this the replay could pass with a branch that no seed ever entered. A changed seed
    // range has to keep reaching both outcomes of all four draws.
    const std::set<bool> both = {false, true};
    EXPECT_EQ(coverage.translucent, both);
    EXPECT_EQ(coverage.stretched, both);
    EXPECT_EQ(coverage.angular, both);
    EXPECT_EQ(coverage.gradient, both);
}

// Also covers the default name, since the fourth argument is left out.
TEST(RandomRecipe, OneBranchLevelIsATrunkAlone) {
    for (std::uint64_t seed = 0; seed < 10; ++seed) {
        Random rng(seed);
        const RandomDesign design = random_recipe(1, 500, rng);
        ASSERT_EQ(design.recipe.levels.size(), 1u);
        EXPECT_EQ(design.recipe.name, "Hyperglyph");
        EXPECT_TRUE(design.metadata.level_counts.empty());
        EXPECT_EQ(generate_nodes(design.recipe).size(), 1u);
    }
}

// One trunk node plus a branch count of 10 to 12 gives 11 to 13. Comparing whole sets demands that
// each size turns up within the 100 seeds and that no other does.
TEST(RandomRecipe, TwoLevelsUnderFiveHundredNodesMakeElevenToThirteen) {
    std::set<std::size_t> sizes;
    for (std::uint64_t seed = 0; seed < 100; ++seed) {
        Random rng(seed);
        const RandomDesign design = random_recipe(2, 500, rng);
        const std::size_t nodes = generate_nodes(design.recipe).size();
        EXPECT_EQ(static_cast<std::int64_t>(nodes), recipe_node_count(design.recipe));
        sizes.insert(nodes);
    }
    EXPECT_EQ(sizes, (std::set<std::size_t>{11, 12, 13}));
}

// The number of levels wins over a budget too small for it: five levels of one node each make 5
// nodes although only 2 were asked for.
TEST(RandomRecipe, BudgetOfTwoWithFiveLevelsKeepsOneNodePerLevel) {
    Random rng(77);
    const RandomDesign design = random_recipe(5, 2, rng);
    ASSERT_EQ(design.recipe.levels.size(), 5u);
    for (const LevelSpec& level : design.recipe.levels) EXPECT_EQ(level.count, 1);
    EXPECT_EQ(generate_nodes(design.recipe).size(), 5u);
}

TEST(RandomRecipe, DesignsStayWithinTheirBudgetFamilyAndTopologies) {
    for (std::uint64_t seed = 0; seed < 60; ++seed) {
        SCOPED_TRACE(seed);
        Random rng(seed);
        // Runs from 50 at seed 0 to 50 + 59 * 37 = 2233 at seed 59.
        const std::int64_t budget = 50 + static_cast<std::int64_t>(seed) * 37;
        const RandomDesign design = random_recipe(4, budget, rng);
        EXPECT_LE(recipe_node_count(design.recipe), budget);
        const auto family = std::find_if(GEO_FAMILIES.begin(), GEO_FAMILIES.end(), [&](auto& f) {
            return f.name == design.metadata.geometry_family;
        });
        // Has to be an ASSERT, as the loop below dereferences family.
        ASSERT_NE(family, GEO_FAMILIES.end());
        for (const LevelSpec& level : design.recipe.levels) {
            EXPECT_NE(std::find(family->members.begin(), family->members.end(), level.geometry),
                      family->members.end());
            EXPECT_NE(std::find(ANGULAR_SAFE_TOPOS.begin(), ANGULAR_SAFE_TOPOS.end(), level.topo),
                      ANGULAR_SAFE_TOPOS.end());
            EXPECT_GE(std::min({level.scale_x, level.scale_y, level.scale_z}), SCALE_MIN);
        }
        // Indexing size() - 2 needs at least two levels; four were requested.
        const auto& levels = design.recipe.levels;
        EXPECT_EQ(levels.back().topo, levels[levels.size() - 2].topo);
    }
}

}  // namespace
}  // namespace solvane
