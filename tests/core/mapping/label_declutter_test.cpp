#include "core/mapping/label_declutter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace solvane {
namespace {

using ::testing::ElementsAre;

bool overlap(const ScreenRect& a, const ScreenRect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
           b.y < a.y + a.height;
}

LabelCandidate label(int x, int y, double size, bool pinned = false, bool selected = false) {
    return {{x, y, 40, 12}, pinned, selected, size};
}

TEST(DeclutterLabels, PinnedThenSelectedThenLargerWinOverlaps) {
    const std::vector<LabelCandidate> candidates = {
        label(0, 0, 10),                // 0: overlaps 1, smaller
        label(20, 5, 30),               // 1: kept, larger
        label(100, 0, 5),               // 2: alone
        label(110, 5, 1, false, true),  // 3: selected beats 2 though smaller
        label(300, 0, 1, true),         // 4: pinned
        label(310, 4, 99, true),        // 5: pinned over a pinned: both kept
        label(320, 8, 500),             // 6: over pinned ones: dropped
        label(60, 0, 2),                // 7: touches 1's right edge only: kept
    };
    // Pinned ones too go larger first: the order is the painting order.
    EXPECT_THAT(declutter_labels(candidates), ElementsAre(5, 4, 3, 1, 7));
}

TEST(DeclutterLabels, NoKeptBoxesOverlapEveryPinnedIsKeptAndTheCapHolds) {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> x(-200, 1400), y(-100, 1000), w(10, 120);
    std::uniform_real_distribution<double> size(0, 100);
    std::vector<LabelCandidate> candidates;
    for (int i = 0; i < 5000; ++i)
        candidates.push_back(
            {{x(random), y(random), w(random), 14}, i % 97 == 0, i % 31 == 0, size(random)});
    for (const std::size_t cap : {std::size_t{10}, TAG_LABEL_CAP, SIZE_MAX}) {
        SCOPED_TRACE(cap);
        const std::vector<std::size_t> kept = declutter_labels(candidates, cap);
        std::size_t unpinned = 0;
        for (std::size_t a = 0; a < kept.size(); ++a) {
            unpinned += !candidates[kept[a]].pinned;
            for (std::size_t b = a + 1; b < kept.size(); ++b) {
                if (candidates[kept[a]].pinned && candidates[kept[b]].pinned) continue;
                ASSERT_FALSE(overlap(candidates[kept[a]].rect, candidates[kept[b]].rect))
                    << kept[a] << " and " << kept[b];
            }
        }
        EXPECT_LE(unpinned, cap);
        for (std::size_t i = 0; i < candidates.size(); i += 97)
            EXPECT_NE(std::find(kept.begin(), kept.end(), i), kept.end()) << i;
        // Every dropped unpinned label overlaps a kept one, unless the cap was reached.
        if (unpinned < cap)
            for (std::size_t i = 0; i < candidates.size(); ++i) {
                if (std::find(kept.begin(), kept.end(), i) != kept.end()) continue;
                EXPECT_TRUE(std::any_of(kept.begin(), kept.end(), [&](std::size_t k) {
                    return overlap(candidates[i].rect, candidates[k].rect);
                })) << i;
            }
    }
    EXPECT_EQ(TAG_LABEL_CAP, 500u);
}

TEST(DeclutterLabels, EmptyAndDegenerateBoxes) {
    EXPECT_TRUE(declutter_labels({}).empty());
    const std::vector<LabelCandidate> candidates = {
        {{0, 0, 0, 0}, false, false, 5},                         // no box: nothing to paint
        {{0, 0, 0, 0}, true, false, 1},                          // pinned: kept anyway
        {{-2000000000, 0, 10, 10}, false, false, 1},             // far off: its own cell
        {{2147483640, 5, 100, 10}, false, false, std::nan("")},  // its far edge past 2^31
    };
    EXPECT_THAT(declutter_labels(candidates), ElementsAre(1, 2, 3));
}

}  // namespace
}  // namespace solvane
