// Interactive frames: the cheaper picture drawn while the view moves, and the full picture that
// follows once it is still.

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <vector>

#include "core/camera/frame_pacing.h"
#include "core/files/csv_reader.h"
#include "gl/view/viewport.h"
#include "support/frame_compare.h"
#include "support/viewport_fixture.h"

namespace solvane {
namespace {

const QColor DEFAULT_BG(20, 20, 31);

// The synthetic scene seen from twice the distance it is framed at on opening, its glyphs a few
// pixels wide or less, with a budget every full frame overruns, so that any motion gives
// interactive frames.
class InteractiveFrameTest : public test::ViewportTest {
  protected:
    void SetUp() override {
        ViewportTest::SetUp();
        view.set_interactive_budget_ms(0.0);
        document.replace(
            load_node_csv(std::filesystem::path(SOLVANE_TEST_DATA) / "synthetic_node.csv"));
        nodes = document.shared_nodes();
        view.view_camera().set(std::nullopt, std::nullopt,
                               view.view_camera().live().distance * 2.0);
        (void)frame();  // a new scene's first frame is an interactive one
    }

    // A frame after the view has been still for the settle time.
    QImage settled_frame() {
        QTest::qWait(static_cast<int>(INTERACTIVE_SETTLE_MS) + 50);
        return frame();
    }

    // The same scene and camera drawn by a view that never draws interactive frames.
    QImage plain_frame() {
        SceneDocument same_scene;  // the same records, in a scene of its own
        Viewport plain;
        plain.set_document(&same_scene);
        plain.resize(view.size());
        plain.set_display(DisplayToggle::Axes, false);
        plain.set_display(DisplayToggle::Grid, false);
        plain.set_display(DisplayToggle::FastInteraction, false);
        same_scene.replace(NodeList(*nodes));
        const CameraRig& rig = view.view_camera().live();
        plain.view_camera().set(rig.azimuth, rig.elevation, rig.distance, rig.target);
        return plain.grabFramebuffer();
    }

    // Presses the left button on empty space and orbits by a few pixels.
    void start_orbit() {
        press({5, 5});
        move({25, 9}, Qt::LeftButton);
    }
};

TEST_F(InteractiveFrameTest, ADragDrawsInteractiveFramesAndStillnessTheFullOne) {
    (void)settled_frame();
    ASSERT_FALSE(view.interactive_frame_shown());
    const int interactive_before = view.frame_stats().interactive_frames;

    start_orbit();
    const QImage moving = frame();
    EXPECT_TRUE(view.interactive_frame_shown());
    EXPECT_EQ(view.frame_stats().interactive_frames, interactive_before + 1);

    const QImage still = settled_frame();
    EXPECT_FALSE(view.interactive_frame_shown());
    release({25, 9});
    // Nothing of the interactive frames is left in the full one.
    EXPECT_EQ(still, plain_frame());

    const test::FrameComparison cmp = test::compare_frames(still, moving, still.pixelColor(0, 0));
    EXPECT_LE(cmp.differing_fraction, 0.10);
    EXPECT_EQ(cmp.stray_pixels, 0);
    EXPECT_NE(moving, still);  // the points and coarse shapes do show
}

TEST_F(InteractiveFrameTest, FastInteractionOffDrawsOnlyFullFrames) {
    view.set_display(DisplayToggle::FastInteraction, false);
    (void)frame();
    const int interactive_before = view.frame_stats().interactive_frames;
    start_orbit();
    const QImage moving = frame();
    EXPECT_FALSE(view.interactive_frame_shown());
    EXPECT_EQ(view.frame_stats().interactive_frames, interactive_before);
    EXPECT_EQ(moving, plain_frame());
    release({25, 9});
}

TEST_F(InteractiveFrameTest, ScreenshotsUseTheFullPicture) {
    (void)settled_frame();
    start_orbit();
    (void)frame();
    ASSERT_TRUE(view.interactive_frame_shown());
    QTemporaryDir dir;
    const QString path = dir.filePath("shot.png");
    view.save_screenshot(path);
    release({25, 9});
    EXPECT_EQ(QImage(path).convertToFormat(QImage::Format_RGB32),
              plain_frame().convertToFormat(QImage::Format_RGB32));
}

// Spheres of about 1.2 pixels' radius, 8 units apart, seen from 300 units on +X.
NodeList tiny_spheres() {
    NodeList spheres;
    for (int i = 0; i < 100; ++i)
        spheres.push_back(test::make_node(i + 1, {0.0, 8.0 * (i % 10 - 4.5), 8.0 * (i / 10 - 4.5)},
                                          GEO_SPHERE, {255, 200, 0}));
    return spheres;
}

// Each becomes a point in an interactive frame, and each point lies where the full frame shows
// its sphere.
TEST_F(InteractiveFrameTest, TinySolidsBecomePointsWhereTheirShapesShow) {
    load(tiny_spheres());
    look_from_x(300.0);
    const QImage still = settled_frame();
    start_orbit();
    move({5, 5}, Qt::LeftButton);  // back where it started
    const QImage moving = frame();
    release({5, 5});
    ASSERT_TRUE(view.interactive_frame_shown());
    EXPECT_EQ(view.frame_stats().last_point_nodes, 100u);
    const test::FrameComparison cmp = test::compare_frames(still, moving, DEFAULT_BG);
    EXPECT_EQ(cmp.stray_pixels, 0);
    EXPECT_LE(cmp.differing_fraction, 0.10);
}

TEST_F(InteractiveFrameTest, PicksAreTheSameDuringAndAfterMotion) {
    load(tiny_spheres());
    look_from_x(300.0);
    (void)settled_frame();
    const auto picks = [&] {
        std::vector<std::int64_t> ids;
        for (const NodePtr& n : *nodes) {
            const QPoint at = project({n->translate_x, n->translate_y, n->translate_z});
            const NodePtr hit = view._pick_node(at.x(), at.y());
            ids.push_back(hit ? hit->id : 0);
        }
        return ids;
    };
    const std::vector<std::int64_t> still_ids = picks();
    EXPECT_EQ(std::count(still_ids.begin(), still_ids.end(), 0), 0);
    start_orbit();
    move({5, 5}, Qt::LeftButton);
    (void)frame();
    ASSERT_TRUE(view.interactive_frame_shown());
    EXPECT_EQ(picks(), still_ids);
    release({5, 5});
}

TEST_F(InteractiveFrameTest, AShownViewRepaintsInFullAfterThePause) {
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    (void)settled_frame();
    QSignalSpy changes(&view, &Viewport::interactiveFrameChanged);
    start_orbit();
    // No frame is asked for: the drag's own repaints and the settle timer draw them.
    for (int waited = 0; changes.count() < 2 && waited < 5000; waited += 20) QTest::qWait(20);
    release({25, 9});
    ASSERT_EQ(changes.count(), 2);
    EXPECT_TRUE(changes.at(0).at(0).toBool());
    EXPECT_FALSE(changes.at(1).at(0).toBool());
}

TEST_F(InteractiveFrameTest, ALargeNewSceneShowsAnInteractiveFrameFirst) {
    view.set_interactive_budget_ms(INTERACTIVE_BUDGET_MS);
    // Enough nodes that, at the assumed cost per node, the full frame overruns the budget.
    const auto count =
        static_cast<std::size_t>(INTERACTIVE_BUDGET_MS / ASSUMED_FULL_FRAME_MS_PER_NODE) + 100;
    NodeList many;
    for (std::size_t i = 0; i < count; ++i)
        many.push_back(test::make_node(static_cast<std::int64_t>(i) + 1,
                                       {0.0, double(i % 100), double(i / 100)}, GEO_SPHERE));
    document.replace(std::move(many));
    (void)frame();
    EXPECT_TRUE(view.interactive_frame_shown());
}

}  // namespace
}  // namespace solvane
