/*
 * Tests how a recipe is varied at random: sizes, counts and spacing are scaled, angles, tilt and
 * hues are shifted, and geometry and topology are sometimes swapped. The main test replays each
 * level's draws in a second generator and compares the whole recipe, so the order and number of
 * draws are part of the contract. Further tests cover trimming to the node budget, a jitter of
 * zero and a recipe without levels.
 */
#include "hyperglyph_lab/mutate_recipe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <span>

#include "hyperglyph_lab/hsv_color.h"
#include "hyperglyph_lab/hyperglyph_tables.h"
#include "hyperglyph_lab/level_counts.h"

namespace solvane {
namespace {

double floor_mod_360(double degrees) {
    // fmod keeps the sign of its first argument, so a negative remainder needs a full turn added:
    // -5 stays -5 and becomes 355, while 720 becomes 0.
    const double r = std::fmod(degrees, 360.0);
    return r < 0.0 ? r + 360.0 : r;
}

Rgba shifted(const Rgba& c, double shift) {
    const Hsv hsv = rgb_to_hsv(c.r, c.g, c.b);
    // Only the hue moves. It is wrapped because a shift may cross either end of the range, and
    // alpha is carried over since HSV has no place for it.
    const Rgb rgb = hsv_to_rgb(wrap_unit(hsv.h + shift), hsv.s, hsv.v);
    return {rgb.r, rgb.g, rgb.b, c.a};
}

// A recipe whose levels take every optional path of a mutation: zero and non-zero spacing, counts
// of 0, 1 and more, geometries inside and outside the families, topologies safe and not, colour
// ramps and single colours.
GlyphRecipe probe_recipe() {
    // The angles start near or beyond a full turn, so a shift of up to 20 degrees has to be
    // wrapped: 350 + 15 becomes 5.
    LevelSpec trunk{.count = 1,
                    .geometry = GEO_SPHERE,
                    .topo = TOPO_TORUS,
                    .ratio = 0.2,
                    .dist_mode = "linear",
                    .dist_step = 0.0,
                    .scale_x = 1.2,
                    .scale_y = 1.2,
                    .scale_z = 1.2,
                    .rotate_x = 350.0,
                    .rotate_y = -5.0,
                    .rotate_z = 720.0,
                    .color_start = {200, 40, 90, 180}};
    // A scale of 0.5 lies on the lower limit and 0.6 can fall below it, as 0.6 * 0.75 = 0.45, so
    // the clamp gets used.
    LevelSpec middle{.count = 6,
                     .geometry = GEO_MESH,  // in no family
                     .topo = TOPO_CUBE,     // not angular-safe
                     .ratio = 0.1,
                     .dist_step = 2.5,
                     .dist_tilt = 12.0,
                     .dist_tz = 2.0,
                     .scale_x = 0.6,
                     .scale_y = 1.9,
                     .scale_z = 0.5,
                     .rotate_x = -40.0,
                     .color_start = {30, 200, 160, 255},
                     .color_end = Rgba{90, 90, 90, 140}};
    // A count of 0 must come out as 1 without a draw.
    LevelSpec leaves{.count = 0,
                     .geometry = GEO_STAR,
                     .topo = TOPO_SPIRAL,
                     .dist_step = 0.0,
                     .dist_tz = 0.0,
                     .color_start = {10, 20, 250, 255},
                     .color_end = Rgba{250, 20, 10, 255}};
    return {.name = "Probe", .levels = {trunk, middle, leaves}};
}

// Collects the outcomes of the swap rolls over all seeds, so the test can prove that it met both a
// swap and no swap for geometry and for topology.
struct Coverage {
    std::set<bool> geometry_swap, topo_swap;
};

// Replays the draws one level's mutation must take, in their bound order.
LevelSpec replay_level(LevelSpec level, Random& ref, double j, Coverage& coverage) {
    // With j = 0.25 a value is multiplied by something between 0.75 and 1.25. Each call takes one
    // draw, so the order of the statements below is the order under test.
    auto jitter = [&](double v) { return v * ref.uniform_real(1.0 - j, 1.0 + j); };
    level.ratio = std::max(0.02, jitter(level.ratio));
    level.scale_x = std::max(0.5, jitter(level.scale_x));
    level.scale_y = std::max(0.5, jitter(level.scale_y));
    level.scale_z = std::max(0.5, jitter(level.scale_z));
    // Angles are shifted, not scaled, so an angle of 0 can move too. From -40 the result lies
    // between 300 and 340.
    level.rotate_x = floor_mod_360(level.rotate_x + ref.uniform_real(-20.0, 20.0));
    level.rotate_y = floor_mod_360(level.rotate_y + ref.uniform_real(-20.0, 20.0));
    level.rotate_z = floor_mod_360(level.rotate_z + ref.uniform_real(-20.0, 20.0));
    // A spacing of zero takes no draw. Drawing anyway would leave this value at 0 but shift the
    // values drawn after it.
    if (level.dist_step != 0.0) level.dist_step = jitter(level.dist_step);
    level.dist_tilt += ref.uniform_real(-10.0, 10.0);
    if (level.dist_tz != 0.0) level.dist_tz = jitter(level.dist_tz);
    // Counts of 0 and 1 become 1 without a draw. A count of 6 is scaled to between 4.5 and 7.5 and
    // rounded to a whole number.
    level.count = level.count > 1
                      ? std::max<std::int64_t>(1, static_cast<std::int64_t>(std::nearbyint(
                                                      jitter(static_cast<double>(level.count)))))
                      : 1;
    // The roll is taken even if the geometry is in no family, as with the mesh level. A second
    // draw follows only when the roll succeeds and a family is found.
    const bool swap_geometry = ref.uniform01() < 0.15;
    coverage.geometry_swap.insert(swap_geometry);
    if (swap_geometry) {
        for (const GeoFamily& family : GEO_FAMILIES) {
            if (std::find(family.members.begin(), family.members.end(), level.geometry) !=
                family.members.end()) {
                level.geometry = ref.choice(family.members);
                // Stopping at the first family keeps it to one choice. Going on would test the new
                // geometry against later families and could draw again.
                break;
            }
        }
    }
    const bool swap_topo = ref.uniform01() < 0.1;
    coverage.topo_swap.insert(swap_topo);
    // A topology outside the safe list is kept and takes no choice draw, though its roll has been
    // used.
    if (swap_topo && std::find(ANGULAR_SAFE_TOPOS.begin(), ANGULAR_SAFE_TOPOS.end(), level.topo) !=
                         ANGULAR_SAFE_TOPOS.end())
        level.topo = ref.choice(std::span<const std::int64_t>(ANGULAR_SAFE_TOPOS));
    // The start and end colours have separate shifts, so a ramp can change its hue span. A single
    // colour takes one draw.
    level.color_start = shifted(level.color_start, ref.uniform_real(-0.04, 0.04));
    if (level.color_end) level.color_end = shifted(*level.color_end, ref.uniform_real(-0.04, 0.04));
    return level;
}

TEST(MutateRecipe, EveryChangeComesFromItsDrawInTheBoundOrder) {
    const GlyphRecipe base = probe_recipe();
    Coverage coverage;
    for (std::uint64_t seed = 0; seed < 120; ++seed) {
        SCOPED_TRACE(::testing::Message() << "seed " << seed);
        Random rng(seed);
        // The budget is far above the largest possible tree, 1 + 8 + 8 nodes, so trimming cannot
        // alter the counts that the replay predicts.
        const GlyphRecipe variant = mutate_recipe(base, rng, 100000, 0.25);

        Random ref(seed);
        GlyphRecipe expected{.name = "Probe (variant)", .levels = {}};
        for (const LevelSpec& level : base.levels)
            expected.levels.push_back(replay_level(level, ref, 0.25, coverage));
        EXPECT_EQ(variant, expected);
        EXPECT_EQ(rng.next_u64(), ref.next_u64()) << "no draw more, no draw less";
    }
    const std::set<bool> both = {false, true};
    // Without this check the swap branches could go untested while every comparison still passed.
    EXPECT_EQ(coverage.geometry_swap, both);
    EXPECT_EQ(coverage.topo_swap, both);
}

TEST(MutateRecipe, BranchingIsTrimmedToTheBudgetAndLevelsAreKept) {
    GlyphRecipe base = probe_recipe();
    base.levels[1].count = 12;
    base.levels[2].count = 12;
    for (std::uint64_t seed = 0; seed < 30; ++seed) {
        Random rng(seed);
        const GlyphRecipe variant = mutate_recipe(base, rng, 40);
        ASSERT_EQ(variant.levels.size(), base.levels.size());
        // The trunk is left out because tree_size adds it itself.
        std::vector<std::int64_t> factors = {variant.levels[1].count, variant.levels[2].count};
        EXPECT_LE(tree_size(factors), 40);
        // The deepest level gives way first: the level above keeps its jittered count.
        EXPECT_GT(variant.levels[1].count, 1);
    }
    Random rng(3);
    // Even a budget of 1 leaves one node on each level, so the levels survive trimming.
    const GlyphRecipe tiny = mutate_recipe(base, rng, 1);
    EXPECT_EQ(tiny.levels[1].count, 1);
    EXPECT_EQ(tiny.levels[2].count, 1);
}

TEST(MutateRecipe, WithoutJitterOnlyAnglesTiltAndHuesMove) {
    const GlyphRecipe base = probe_recipe();
    Random rng(12);
    // Zero jitter makes the scaling factor 1. Swap rolls do not depend on it, so geometry and
    // topology may still change and are not compared.
    const GlyphRecipe variant = mutate_recipe(base, rng, 100000, 0.0);
    for (std::size_t i = 0; i < base.levels.size(); ++i) {
        SCOPED_TRACE(i);
        const LevelSpec& before = base.levels[i];
        const LevelSpec& after = variant.levels[i];
        EXPECT_EQ(after.ratio, before.ratio);
        EXPECT_EQ(after.scale_y, before.scale_y);
        EXPECT_EQ(after.dist_step, before.dist_step);
        // The leaves go from 0 to 1, since the lower limit on counts applies without jitter too.
        EXPECT_EQ(after.count, std::max<std::int64_t>(before.count, 1));
        for (double angle : {after.rotate_x, after.rotate_y, after.rotate_z}) {
            EXPECT_GE(angle, 0.0);
            EXPECT_LT(angle, 360.0);
        }
        EXPECT_EQ(after.color_start.a, before.color_start.a);
    }
    // A grey has no hue to shift.
    EXPECT_EQ(variant.levels[1].color_end, (Rgba{90, 90, 90, 140}));
}

TEST(MutateRecipe, EmptyRecipeStaysEmpty) {
    Random rng(1);
    Random reference(1);
    const GlyphRecipe variant = mutate_recipe(GlyphRecipe{.name = "None", .levels = {}}, rng, 10);
    EXPECT_EQ(variant.name, "None (variant)");
    EXPECT_TRUE(variant.levels.empty());
    // Without levels nothing is drawn, so the caller's generator is left where it was.
    EXPECT_EQ(rng.next_u64(), reference.next_u64());
}

}  // namespace
}  // namespace solvane
