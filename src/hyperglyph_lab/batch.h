#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "hyperglyph_lab/ratings_store.h"

namespace solvane {

struct BatchSettings {
    std::int64_t branch_levels = 5;  // trunk included
    std::int64_t max_nodes = 500;
    std::int64_t count = 10;
    std::filesystem::path output_folder;
    std::string name_prefix = "hyperglyph";
    // Share of designs drawn fresh rather than bred from the top-rated ones; by default all of
    // them until three designs are rated at least 7.0, then 0.4.
    std::optional<double> explore_ratio{};
    std::optional<std::uint64_t> seed{};  // unpredictable when absent
    bool idle_motion = true;
    std::optional<std::filesystem::path> ratings_path{};  // default_ratings_path when absent
};

// The clock that stamps a batch's files and rows.
using BatchClock = std::function<std::chrono::system_clock::time_point()>;

// "ratings.csv" in the output folder's parent folder.
[[nodiscard]] std::filesystem::path default_ratings_path(
    const std::filesystem::path& output_folder);

// Writes `count` designs into the output folder, each as a stamped node and tag CSV pair
// ("{prefix}_007_hl_node{stamp}.csv") and its recipe ("{prefix}_007{stamp}_recipe.json"), and
// logs each in the ratings file. Part of the designs mutate a top-rated recipe once designs have
// been rated. A design never replaces the files of an earlier one: when its stamp is taken, it
// takes the next second's. Returns the rows written. Write failures and an unreadable ratings
// file fail with an Error; an unusable rated recipe only makes that design a fresh one.
std::vector<RatingsRow> generate_batch(const BatchSettings& settings,
                                       const BatchClock& clock = std::chrono::system_clock::now);

}  // namespace solvane
