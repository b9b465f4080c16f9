#include "core/files/media_budget.h"

#include <gtest/gtest.h>

#include <vector>

namespace solvane {
namespace {

std::uint64_t planned_bytes(const ImageDecodePlan& plan) {
    std::uint64_t total = 0;
    for (const auto& size : plan.sizes)
        if (size) total += decoded_bytes(*size);
    return total;
}

TEST(MediaBudget, IsAGibibyteOrAQuarterOfTheMachineWhicheverIsLess) {
    const std::uint64_t budget = decoded_media_budget();
    EXPECT_GT(budget, 0u);
    EXPECT_LE(budget, MEDIA_DECODE_CAP);
}

TEST(MediaBudget, AFolderThatFitsDecodesAtItsOwnSizes) {
    const std::vector<ImageSize> sizes{{64, 32}, {16, 16}, {0, 0}};
    const ImageDecodePlan plan = plan_image_decoding(sizes, 64 * 32 * 4 + 16 * 16 * 4);
    ASSERT_EQ(plan.sizes.size(), 3u);
    EXPECT_EQ(plan.sizes[0], (ImageSize{64, 32}));
    EXPECT_EQ(plan.sizes[1], (ImageSize{16, 16}));
    EXPECT_EQ(plan.sizes[2], (ImageSize{0, 0}));  // unknown: measured once decoded
    EXPECT_EQ(plan.downscaled, 0u);
    EXPECT_EQ(plan.left_out, 0u);
    EXPECT_EQ(media_budget_note(plan.downscaled, plan.left_out, MEDIA_DECODE_CAP), "");
}

// The folder of the report: 5,000 one-colour 1024 x 1024 images, 20 GiB decoded.
TEST(MediaBudget, AFolderPastTheBudgetIsScaledByOneFactorToFit) {
    const std::vector<ImageSize> sizes(5000, {1024, 1024});
    const ImageDecodePlan plan = plan_image_decoding(sizes, MEDIA_DECODE_CAP);
    EXPECT_LE(planned_bytes(plan), MEDIA_DECODE_CAP);
    EXPECT_EQ(plan.downscaled, 5000u);
    EXPECT_EQ(plan.left_out, 0u);
    EXPECT_EQ(plan.sizes.front(), (ImageSize{231, 231}));
    EXPECT_EQ(plan.sizes.back(), plan.sizes.front());
    EXPECT_EQ(media_budget_note(plan.downscaled, plan.left_out, MEDIA_DECODE_CAP),
              "5000 texture(s) downscaled: decoded images are held within 1 GiB");
}

TEST(MediaBudget, ImagesTooSmallToScaleFurtherAreLeftOutPastTheBudget) {
    // Each image at its smallest useful size takes 16 x 16 x 4 bytes: room for three.
    const std::vector<ImageSize> sizes(5, {64, 64});
    const std::uint64_t budget = 3 * 16 * 16 * 4;
    const ImageDecodePlan plan = plan_image_decoding(sizes, budget);
    EXPECT_LE(planned_bytes(plan), budget);
    EXPECT_EQ(plan.downscaled, 3u);
    EXPECT_EQ(plan.left_out, 2u);
    EXPECT_EQ(plan.sizes[0], (ImageSize{MEDIA_MIN_SIDE, MEDIA_MIN_SIDE}));
    EXPECT_EQ(plan.sizes[3], std::nullopt);
    EXPECT_EQ(plan.sizes[4], std::nullopt);
    EXPECT_EQ(media_budget_note(plan.downscaled, plan.left_out, budget),
              "3 texture(s) downscaled, 2 left untextured: decoded images are held within 3 KiB");
    EXPECT_EQ(media_budget_note(0, 4, budget),
              "4 left untextured: decoded images are held within 3 KiB");
}

TEST(MediaBudget, SmallImagesAreNeverScaledUp) {
    const std::vector<ImageSize> sizes{{8, 8}, {4096, 4096}};
    const ImageDecodePlan plan = plan_image_decoding(sizes, std::uint64_t{16} << 20);
    EXPECT_EQ(plan.sizes[0], (ImageSize{8, 8}));
    ASSERT_TRUE(plan.sizes[1].has_value());
    EXPECT_LT(plan.sizes[1]->width, 4096);
    EXPECT_LE(planned_bytes(plan), std::uint64_t{16} << 20);
}

}  // namespace
}  // namespace solvane
