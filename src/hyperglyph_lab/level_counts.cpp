/*
 * Chooses how many children the nodes of each level get, then shrinks those choices until the tree
 * fits a node budget. The factors are drawn around the depth-th root of the budget, and trimming
 * recounts the whole tree after every single step down.
 */
#include "hyperglyph_lab/level_counts.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "hyperglyph_lab/hyperglyph_tables.h"

namespace solvane {

namespace {

constexpr std::int64_t INT64_LIMIT = std::numeric_limits<std::int64_t>::max();

}  // namespace

std::int64_t tree_size(const std::vector<std::int64_t>& factors) {
    std::int64_t level_nodes = 1;
    std::int64_t total = 1;
    for (std::int64_t factor : factors) {
        // A negative factor counts as 0, after which deeper levels add nothing. Factors {3, 2}
        // give levels of 3 and 6 nodes and a total of 10.
        const std::int64_t f = std::max<std::int64_t>(factor, 0);
        level_nodes = f != 0 && level_nodes > INT64_LIMIT / f ? INT64_LIMIT : level_nodes * f;
        total = total > INT64_LIMIT - level_nodes ? INT64_LIMIT : total + level_nodes;
    }
    return total;
}

void trim_to_budget(std::vector<std::int64_t>& factors, std::int64_t budget) {
    // Lowering the deepest factor first keeps the broad upper levels that shape the glyph.
    auto deepest_above_one = factors.rbegin();
    while (tree_size(factors) > budget) {
        // The search resumes where it last stopped, since the factors already passed are at most 1
        // and are not raised again. With a budget of 10, {3, 3} counts 13 and becomes {3, 2},
        // which fits.
        deepest_above_one = std::find_if(deepest_above_one, factors.rend(),
                                         [](std::int64_t factor) { return factor > 1; });
        if (deepest_above_one == factors.rend()) return;
        --*deepest_above_one;
    }
}

std::vector<std::int64_t> pick_level_counts(std::int64_t depth, std::int64_t max_nodes,
                                            Random& rng) {
    if (depth <= 0) return {};
    // A budget below one node has no real root; it spreads like one node.
    const double root = std::pow(static_cast<double>(std::max<std::int64_t>(max_nodes, 0)),
                                 1.0 / static_cast<double>(depth));
    const double centre = std::clamp(std::nearbyint(root), static_cast<double>(MIN_BRANCH),
                                     static_cast<double>(MAX_BRANCH));
    const auto g = static_cast<std::int64_t>(centre);
    // For 500 nodes and depth 4 the root is about 4.7, so g is 5 and the range 3..7. As g lies in
    // 2..12, lo never exceeds hi.
    const std::int64_t lo = std::max(MIN_BRANCH, g - 2);
    const std::int64_t hi = std::min(MAX_BRANCH, g + 2);
    std::vector<std::int64_t> factors;
    factors.reserve(static_cast<std::size_t>(depth));
    for (std::int64_t level = 0; level < depth; ++level) factors.push_back(rng.uniform_int(lo, hi));
    trim_to_budget(factors, max_nodes);
    return factors;
}

}  // namespace solvane
