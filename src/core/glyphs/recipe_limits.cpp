/*
 * Guards generation by refusing recipes that are too large, and words the refusal. The checks go
 * from cheap to costly: the number of levels, each level's own count, then the expanded total from
 * recipe_node_count. The first limit passed ends the check with an Error whose numbers are written
 * by grouped_count.
 */
#include "core/glyphs/recipe_limits.h"

#include <limits>

#include "core/base/error.h"

namespace solvane {

std::string grouped_count(std::int64_t count) {
    // The magnitude as unsigned: the most negative value has no positive counterpart.
    const bool negative = count < 0;
    // Subtracting from unsigned zero wraps round to the magnitude, so -5 becomes 5.
    std::uint64_t magnitude =
        negative ? std::uint64_t{0} - static_cast<std::uint64_t>(count) : std::uint64_t(count);
    std::string digits = std::to_string(magnitude);
    // Working from the right keeps the positions still to come valid: 1234567 has 7 digits, so
    // commas go in at 4 and then at 1.
    for (auto at = static_cast<std::ptrdiff_t>(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(static_cast<std::size_t>(at), ",");
    return negative ? "-" + digits : digits;
}

void check_recipe_limits(const GlyphRecipe& recipe) {
    const std::string glyph = "The glyph \"" + recipe.name + "\"";
    if (recipe.levels.size() > MAX_TEMPLATE_LEVELS) {
        throw Error(
            glyph + " has " + grouped_count(static_cast<std::int64_t>(recipe.levels.size())) +
            " levels; at most " + grouped_count(static_cast<std::int64_t>(MAX_TEMPLATE_LEVELS)) +
            " are supported.");
    }
    for (std::size_t i = 0; i < recipe.levels.size(); ++i) {
        const std::int64_t count = recipe.levels[i].count;
        if (count > MAX_LEVEL_COUNT) {
            throw Error(glyph + " asks for " + grouped_count(count) + " nodes per parent on " +
                        (i == 0 ? std::string("the root level") : "level " + std::to_string(i)) +
                        "; at most " + grouped_count(MAX_LEVEL_COUNT) + " are allowed.");
        }
    }
    const std::int64_t total = recipe_node_count(recipe);
    if (total > MAX_GENERATED_NODES) {
        // A saturated total is no real count, so the message gives no number for it.
        const bool saturated = total == std::numeric_limits<std::int64_t>::max();
        throw Error(glyph + " would generate " +
                    (saturated ? std::string("too many") : grouped_count(total)) +
                    " nodes; at most " + grouped_count(MAX_GENERATED_NODES) +
                    " can be generated at once. Lower the per-level counts.");
    }
}

}  // namespace solvane
