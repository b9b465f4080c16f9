/*
 * Checks the map from ids to row numbers against a standard hash map fed with the same ids. Each
 * push takes the next row number, even for an id already present, and the kind of push decides
 * whether the first or the latest row is kept. A second test checks that clearing restarts the
 * numbering.
 */
#include "core/records/id_row_map.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <unordered_map>
#include <vector>

#include "core/base/random.h"

namespace solvane {
namespace {

// Ids with repeats, dense runs, negatives and the extremes, many more than the first table holds,
// so that every lookup is checked across several growths.
std::vector<std::int64_t> mixed_ids() {
    // The fixed seed gives the same ids on each run, so a failure can be repeated.
    Random rng(23);
    std::vector<std::int64_t> ids = {0, -1, std::numeric_limits<std::int64_t>::max(),
                                     std::numeric_limits<std::int64_t>::min()};
    for (std::int64_t id = 1; id <= 3000; ++id) ids.push_back(id);
    // This range overlaps the run from 1 to 3000, which produces the repeats.
    for (int i = 0; i < 3000; ++i) ids.push_back(rng.uniform_int(-50, 5000));
    for (int i = 0; i < 500; ++i) ids.push_back(rng.uniform_int(-(1LL << 62), 1LL << 62));
    return ids;
}

TEST(IdRowMap, SharedIdsFindTheFirstOrTheLatestRowAsEnteredAcrossGrowth) {
    struct Case {
        const char* name;
        bool replacing;
    };
    for (const Case c : {Case{"first row", false}, Case{"latest row", true}}) {
        SCOPED_TRACE(c.name);
        const std::vector<std::int64_t> ids = mixed_ids();
        IdRowMap map;
        std::unordered_map<std::int64_t, std::size_t> expected;
        for (std::size_t row = 0; row < ids.size(); ++row) {
            if (c.replacing) {
                map.push_row_replacing(ids[row]);
                expected[ids[row]] = row;
            } else {
                // Both calls report whether the id was new, and emplace keeps the earlier row just
                // as push_row must.
                EXPECT_EQ(map.push_row(ids[row]), expected.emplace(ids[row], row).second);
            }
        }
        // Rows count each push, repeats included, while size counts distinct ids.
        EXPECT_EQ(map.rows(), ids.size());
        EXPECT_EQ(map.size(), expected.size());
        for (const auto& [id, row] : expected) ASSERT_EQ(map.find(id), row) << id;
        // 5001 and -51 sit just outside the narrow random range. The wide range could still
        // produce them, hence the check against the model.
        for (const std::int64_t absent : {5001LL, -51LL, 1LL << 40}) {
            if (!expected.contains(absent)) {
                EXPECT_FALSE(map.find(absent)) << absent;
            }
        }
        std::size_t visited = 0;
        for (const auto [id, row] : map) {
            EXPECT_EQ(expected.at(id), row);
            ++visited;
        }
        EXPECT_EQ(visited, expected.size());
    }
}

TEST(IdRowMap, ClearedMapStartsOverWithItsStorage) {
    IdRowMap map;
    map.reserve(100);
    // Id 7 is entered as row 0 and again as row 2, so the replacing push leaves 2.
    for (std::int64_t id : {7, 8, 7}) map.push_row_replacing(id);
    EXPECT_EQ(map.find(7), 2u);
    map.clear();
    EXPECT_TRUE(map.empty());
    EXPECT_FALSE(map.find(7));
    // Id 8 was row 1 before the clear; now it counts as new and gets row 0.
    EXPECT_TRUE(map.push_row(8));
    EXPECT_EQ(map.find(8), 0u);
}

}  // namespace
}  // namespace solvane
