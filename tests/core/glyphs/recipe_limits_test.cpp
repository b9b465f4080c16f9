// The limits every recipe the dialogs preview, insert or save is held to, with the messages
// the user reads when one is passed.
#include "core/glyphs/recipe_limits.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "core/base/error.h"

namespace solvane {
namespace {

// The message check_recipe_limits gives, or "" when the recipe passes.
std::string limit_error(const GlyphRecipe& recipe) {
    try {
        check_recipe_limits(recipe);
    } catch (const Error& error) {
        return error.what();
    }
    return "";
}

// Makes one level per count, root first, with the other level settings left at their defaults. The
// name is fixed because the messages quote it.
GlyphRecipe recipe_of(std::initializer_list<std::int64_t> counts) {
    GlyphRecipe recipe{.name = "Tall", .levels = {}};
    for (std::int64_t count : counts) recipe.levels.push_back(LevelSpec{.count = count});
    return recipe;
}

TEST(GroupedCount, SeparatesThousands) {
    struct Case {
        std::int64_t value;
        const char* text;
    };
    // 999 and 1000 sit on either side of the first comma, and -1,234 shows that the sign takes no
    // part in the grouping. The smallest value has no positive counterpart in 64 bits, so negating
    // it before grouping would overflow.
    for (const Case& c :
         {Case{0, "0"}, Case{999, "999"}, Case{1000, "1,000"}, Case{2345, "2,345"},
          Case{1000000, "1,000,000"}, Case{-1234, "-1,234"},
          Case{std::numeric_limits<std::int64_t>::min(), "-9,223,372,036,854,775,808"}}) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(grouped_count(c.value), c.text);
    }
}

TEST(RecipeLimits, AcceptsRecipesUpToEveryLimit) {
    EXPECT_EQ(limit_error(default_recipe()), "");
    EXPECT_EQ(limit_error(GlyphRecipe{.name = "Empty", .levels = {}}), "");
    // 1 + 999 + 999,000 is exactly the cap; a count of 10,000 is allowed.
    EXPECT_EQ(recipe_node_count(recipe_of({1, 999, 1000})), MAX_GENERATED_NODES);
    EXPECT_EQ(limit_error(recipe_of({1, 999, 1000})), "");
    // 10,000 roots with one child each make 20,000 nodes, far under the node cap, so this tries
    // the per-level limit alone.
    EXPECT_EQ(limit_error(recipe_of({MAX_LEVEL_COUNT, 1})), "");
}

TEST(RecipeLimits, RefusesTheFirstLimitPassedWithItsFigures) {
    EXPECT_EQ(limit_error(recipe_of({1, 1000, 1000})),
              "The glyph \"Tall\" would generate 1,001,001 nodes; at most 1,000,000 can be "
              "generated at once. Lower the per-level counts.");
    EXPECT_EQ(limit_error(recipe_of({10001})),
              "The glyph \"Tall\" asks for 10,001 nodes per parent on the root level; at most "
              "10,000 are allowed.");
    // Levels are numbered from 0 at the root, so the third count is level 2. The total is 1 + 2 +
    // 40,000, under the node cap, which leaves the per-parent limit as the only one passed.
    EXPECT_EQ(limit_error(recipe_of({1, 2, 20000})),
              "The glyph \"Tall\" asks for 20,000 nodes per parent on level 2; at most 10,000 "
              "are allowed.");
    // Links count: 1 + 999 + 999,000 nodes and 999,000 links on the last level.
    GlyphRecipe linked = recipe_of({1, 999, 1000});
    linked.levels[2].link_geo = GEO_CYLINDER;
    EXPECT_EQ(limit_error(linked),
              "The glyph \"Tall\" would generate 1,999,000 nodes; at most 1,000,000 can be "
              "generated at once. Lower the per-level counts.");
}

TEST(RecipeLimits, ACountBeyondEveryIntegerSaysTooMany) {
    GlyphRecipe deep = recipe_of({});
    // The deepest level alone would hold 10,000 to the power 40 nodes, far past a 64-bit integer,
    // so the message has words in place of a figure.
    deep.levels.assign(40, LevelSpec{.count = 10000});
    EXPECT_EQ(limit_error(deep),
              "The glyph \"Tall\" would generate too many nodes; at most 1,000,000 can be "
              "generated at once. Lower the per-level counts.");
    // One node per level makes 100,001 nodes, within the node cap, so only the number of levels is
    // over.
    deep.levels.assign(MAX_TEMPLATE_LEVELS + 1, LevelSpec{.count = 1});
    EXPECT_EQ(limit_error(deep),
              "The glyph \"Tall\" has 100,001 levels; at most 100,000 are supported.");
}

}  // namespace
}  // namespace solvane
