// Interactive frames of scenes with more small glyphs than a drag frame can draw, and the table
// of glyph sketches they keep from one frame to the next.

#include <gtest/gtest.h>

#include <QTest>

#include "core/camera/frame_pacing.h"
#include "gl/render/interactive_sketch.h"
#include "gl/view/viewport.h"
#include "support/frame_compare.h"
#include "support/viewport_fixture.h"

namespace solvane {
namespace {

const QColor DEFAULT_BG(20, 20, 31);

// Two layers of unit spheres, a unit apart, seen from 60 units on +X: each is about six pixels
// across its radius, a size interactive frames draw with coarse shapes.
NodeList sphere_block(int columns, int rows, Rgb colour = {255, 200, 0}) {
    NodeList spheres;
    std::int64_t id = 0;
    for (double depth : {0.0, -3.0})
        for (int i = 0; i < columns * rows; ++i)
            spheres.push_back(test::make_node(
                ++id, {depth, i % columns - columns / 2.0, i / columns - rows / 2.0}, GEO_SPHERE,
                colour));
    return spheres;
}

class InteractiveBudgetTest : public test::ViewportTest {
  protected:
    void SetUp() override {
        ViewportTest::SetUp();
        view.set_interactive_budget_ms(0.0);
    }

    QImage settled_frame() {
        QTest::qWait(static_cast<int>(INTERACTIVE_SETTLE_MS) + 50);
        return frame();
    }

    // An interactive frame from where the view was, after an orbit there and back.
    QImage moving_frame() {
        press({5, 5});
        move({25, 9}, Qt::LeftButton);
        move({5, 5}, Qt::LeftButton);
        const QImage moving = frame();
        EXPECT_TRUE(view.interactive_frame_shown());
        return moving;
    }
};

TEST_F(InteractiveBudgetTest, GlyphsOverTheCoarseBudgetBecomePointsInsideThem) {
    load(sphere_block(55, 40));
    look_from_x(60.0);
    const QImage still = settled_frame();
    const QImage moving = moving_frame();
    release({5, 5});
    const FrameStats& stats = view.frame_stats();
    EXPECT_EQ(stats.last_coarse_nodes, INTERACTIVE_COARSE_BUDGET);
    EXPECT_EQ(stats.last_coarse_nodes + stats.last_point_nodes, 2u * 55u * 40u);
    const test::FrameComparison cmp = test::compare_frames(still, moving, DEFAULT_BG);
    EXPECT_EQ(cmp.stray_pixels, 0);
    EXPECT_LE(cmp.differing_fraction, 0.10);
}

TEST_F(InteractiveBudgetTest, AScanWithinTheBudgetDrawsEveryCoarseShape) {
    load(sphere_block(20, 10));
    look_from_x(60.0);
    (void)settled_frame();
    (void)moving_frame();
    release({5, 5});
    EXPECT_EQ(view.frame_stats().last_coarse_nodes, 2u * 20u * 10u);
    EXPECT_EQ(view.frame_stats().last_point_nodes, 0u);
}

// The second drag frame sketches from the table the first one made: the same picture; an edit
// during the drag is in the next one.
TEST_F(InteractiveBudgetTest, KeptSketchesDrawWhatTheNodesDoAndFollowEdits) {
    load(sphere_block(20, 10));
    look_from_x(60.0);
    (void)settled_frame();
    const QImage first = moving_frame();
    move({25, 9}, Qt::LeftButton);
    move({5, 5}, Qt::LeftButton);
    const QImage second = frame();
    ASSERT_TRUE(view.interactive_frame_shown());
    EXPECT_EQ(second, first);

    edit(*nodes, [](Node& n) { n.color_r = 0, n.color_g = 0, n.color_b = 255; });
    move({25, 9}, Qt::LeftButton);
    move({5, 5}, Qt::LeftButton);
    const QImage edited = frame();
    release({5, 5});
    ASSERT_TRUE(view.interactive_frame_shown());
    const QRgb centre = edited.pixel(edited.width() / 2, edited.height() / 2);
    EXPECT_GT(qBlue(centre), 100);
    EXPECT_LT(qRed(centre), 60);
}

}  // namespace
}  // namespace solvane
