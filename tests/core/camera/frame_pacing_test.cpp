#include "core/camera/frame_pacing.h"

#include <gtest/gtest.h>

namespace solvane {
namespace {

// A view whose last full frame took `full_ms`.
FramePacing after_full_frame(double full_ms) {
    FramePacing pacing;
    pacing.frame_drawn(false, full_ms, 100000);
    return pacing;
}

TEST(FramePacing, MotionGivesInteractiveFramesOnlyWhenFullFramesAreSlow) {
    struct Case {
        const char* name;
        double full_ms;
        bool enabled;
        bool full_required;
        double since_motion_ms;
        bool interactive;
    };
    const Case cases[] = {
        {"slow and moving", 1500.0, true, false, 0.0, true},
        {"moving until the settle time", 1500.0, true, false, INTERACTIVE_SETTLE_MS - 1.0, true},
        {"still for the settle time", 1500.0, true, false, INTERACTIVE_SETTLE_MS, false},
        {"fast enough", INTERACTIVE_BUDGET_MS, true, false, 0.0, false},
        {"switched off", 1500.0, false, false, 0.0, false},
        {"screenshot", 1500.0, true, true, 0.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FramePacing pacing = after_full_frame(c.full_ms);
        pacing.motion(1000.0);
        // Fast Interaction switched off asks for full frames, as a screenshot does.
        EXPECT_EQ(pacing.interactive_now(1000.0 + c.since_motion_ms, c.full_required || !c.enabled),
                  c.interactive);
    }
}

TEST(FramePacing, NoMotionNoInteractiveFrame) {
    const FramePacing pacing = after_full_frame(5000.0);
    EXPECT_FALSE(pacing.interactive_now(0.0, false));
}

TEST(FramePacing, TheBudgetIsASetting) {
    FramePacing pacing = after_full_frame(30.0);
    pacing.motion(0.0);
    EXPECT_FALSE(pacing.interactive_now(0.0, false));
    pacing.set_budget_ms(20.0);
    EXPECT_TRUE(pacing.interactive_now(0.0, false));
}

TEST(FramePacing, InteractiveFramesOweAFullFrameAfterTheSettleTime) {
    FramePacing pacing = after_full_frame(1500.0);
    EXPECT_FALSE(pacing.settle_in(0.0));
    pacing.motion(1000.0);
    pacing.frame_drawn(true, 40.0, 100000);
    ASSERT_TRUE(pacing.settle_in(1050.0));
    EXPECT_DOUBLE_EQ(*pacing.settle_in(1050.0), INTERACTIVE_SETTLE_MS - 50.0);
    EXPECT_DOUBLE_EQ(*pacing.settle_in(5000.0), 0.0);
    // The full frame pays the debt, and its time is what the next motion is judged by.
    pacing.frame_drawn(false, 60.0, 100000);
    EXPECT_FALSE(pacing.settle_in(5000.0));
    pacing.motion(6000.0);
    EXPECT_FALSE(pacing.interactive_now(6000.0, false));
}

TEST(FramePacing, ALargeNewSceneStartsWithAnInteractiveFrameAndTheFullOneFollowsAtOnce) {
    FramePacing pacing;
    // Until a frame was measured, the cost per node is the assumed one.
    const auto nodes_over_budget =
        static_cast<std::size_t>(INTERACTIVE_BUDGET_MS / ASSUMED_FULL_FRAME_MS_PER_NODE) + 1;
    pacing.scene_changed(nodes_over_budget / 2);
    EXPECT_FALSE(pacing.interactive_now(10.0, false));
    pacing.scene_changed(nodes_over_budget);
    // However long the load took before the first frame.
    EXPECT_TRUE(pacing.interactive_now(1e6, false));
    EXPECT_FALSE(pacing.interactive_now(1e6, true));
    pacing.frame_drawn(true, 40.0, nodes_over_budget);
    EXPECT_DOUBLE_EQ(*pacing.settle_in(1e6), 0.0);
    EXPECT_FALSE(pacing.interactive_now(1e6, false));

    // A measured full frame of 100,000 nodes in 50 ms: a million then needs 500 ms.
    pacing.frame_drawn(false, 50.0, 100000);
    pacing.scene_changed(150000);
    EXPECT_FALSE(pacing.interactive_now(0.0, false));
    pacing.scene_changed(1000000);
    EXPECT_TRUE(pacing.interactive_now(0.0, false));
}

TEST(FramePacing, AFullFrameDrawnInSlicesPaysTheDebtAndTeachesItsWholeCost) {
    FramePacing pacing = after_full_frame(1500.0);
    pacing.motion(1000.0);
    pacing.frame_drawn(true, 40.0, 100000);
    ASSERT_TRUE(pacing.settle_in(2000.0));
    // The slice that starts the full frame says nothing of its cost.
    pacing.full_frame_started();
    EXPECT_FALSE(pacing.settle_in(2000.0));
    EXPECT_DOUBLE_EQ(pacing.expected_full_frame_ms(), 1500.0);
    pacing.frame_drawn(false, 2500.0, 100000);
    EXPECT_DOUBLE_EQ(pacing.expected_full_frame_ms(), 2500.0);
    pacing.motion(3000.0);
    EXPECT_TRUE(pacing.interactive_now(3000.0, false));
}

TEST(FramePacing, ANewLargeSceneIsExpectedToCostItsNodes) {
    FramePacing pacing;
    pacing.scene_changed(1000);
    EXPECT_DOUBLE_EQ(pacing.expected_full_frame_ms(), 1000 * ASSUMED_FULL_FRAME_MS_PER_NODE);
    // Its first frame started in slices is no longer owed as an interactive one.
    pacing.scene_changed(1000000);
    EXPECT_TRUE(pacing.interactive_now(0.0, false));
    pacing.full_frame_started();
    EXPECT_FALSE(pacing.interactive_now(0.0, false));
}

}  // namespace
}  // namespace solvane
