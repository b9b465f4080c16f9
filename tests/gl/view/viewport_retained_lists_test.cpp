// Retained lists hold runs of consecutive nodes; a replay calls only the runs in view, and draws
// exactly what the immediate frame of the same view draws.

#include <gtest/gtest.h>

#include "gl/view/viewport.h"
#include "support/viewport_fixture.h"

namespace solvane {
namespace {

using test::make_node;

class RetainedListsTest : public test::ViewportTest {
  protected:
    void SetUp() override {
        ViewportTest::SetUp();
        // These count the node pass's replays, which the kept scene picture would spare.
        view.set_setting(&ViewSettings::keep_settled_frame, false);
    }

    // A first run of 512 spheres about the origin, then 588 more far off along +Y: three runs.
    void load_two_clusters() {
        NodeList list;
        for (int i = 0; i < 1100; ++i) {
            const bool near = i < 512;
            const double y = (near ? 0.0 : 5000.0) + (i % 32) * 2.5 - 40.0;
            const double z = (i / 32 % 16) * 2.5 - 20.0;
            list.push_back(make_node(i + 1, {0.0, y, z}, GEO_SPHERE,
                                     {static_cast<std::uint8_t>(40 + i % 200),
                                      static_cast<std::uint8_t>(200 - i % 150), 90}));
        }
        load(std::move(list));
    }
};

TEST_F(RetainedListsTest, AReplayCallsTheRunsInViewAndDrawsWhatTheImmediateFrameDrew) {
    load_two_clusters();
    const QImage immediate = frame();
    ASSERT_EQ(view.frame_stats().immediate_frames, 1);
    EXPECT_EQ(view.frame_stats().last_drawn, 512u);
    (void)frame();
    ASSERT_EQ(view.frame_stats().compiled_frames, 1);
    EXPECT_EQ(view.frame_stats().last_drawn, 1100u);
    const QImage replayed = frame();
    ASSERT_EQ(view.frame_stats().replayed_frames, 1);
    EXPECT_EQ(view.frame_stats().last_lists_called, 1u);
    EXPECT_EQ(replayed, immediate);
}

TEST_F(RetainedListsTest, TurningToTheOtherClusterCallsItsRunsOnly) {
    load_two_clusters();
    (void)frame();
    (void)frame();
    look_from_x(100.0, {0, 5000, 0});
    const QImage replayed = frame();
    ASSERT_EQ(view.frame_stats().replayed_frames, 1);
    EXPECT_EQ(view.frame_stats().last_lists_called, 2u);
    edit({nodes->front()}, [](Node&) {});  // a change that leaves the records as they were
    const QImage immediate = frame();
    ASSERT_EQ(view.frame_stats().immediate_frames, 2);
    EXPECT_EQ(view.frame_stats().last_drawn, 588u);
    EXPECT_EQ(replayed, immediate);
}

}  // namespace
}  // namespace solvane
