// Frames that change only what is drawn over the scene re-use the kept picture of the scene; what
// they show must be the frame drawn whole, pixel for pixel.

#include <gtest/gtest.h>

#include <QImage>
#include <functional>
#include <string>
#include <vector>

#include "core/editing/gizmo.h"
#include "gl/view/viewport.h"
#include "support/frame_compare.h"
#include "support/viewport_fixture.h"

namespace solvane {
namespace {

using test::differing_pixels;
using test::make_node;

class SettledFrameTest : public test::ViewportTest {
  protected:
    // A cube at the origin, half hidden behind a sphere nearer the camera, and a cube apart: an
    // outline drawn over the kept picture must hide behind the sphere as in a whole frame.
    void load_scene() {
        NodeList list = {make_node(1, {0, 0, 0}, GEO_CUBE, {200, 40, 40}),
                         make_node(2, {20, 3, 0}, GEO_SPHERE, {40, 40, 200}),
                         make_node(3, {0, -20, 10}, GEO_CUBE, {40, 200, 40})};
        for (const NodePtr& n : list) n->scale_x = n->scale_y = n->scale_z = 4.0;
        load(std::move(list));
    }

    // The frame drawn whole, the kept picture left aside, then kept again.
    QImage whole_frame() {
        view.set_setting(&ViewSettings::keep_settled_frame, false);
        QImage image = frame();
        view.set_setting(&ViewSettings::keep_settled_frame, true);
        return image;
    }
};

struct OverlayCase {
    std::string name;
    std::function<void(Viewport&)> before;  // the overlay state the kept picture is drawn under
    std::function<void(Viewport&)> change;  // what changes only the overlays
};

TEST_F(SettledFrameTest, CompositedOverlaysEqualTheWholeFrame) {
    const std::vector<OverlayCase> cases = {
        {"outline partly behind a nearer node", [](Viewport&) {},
         [](Viewport& v) { v.set_setting(&ViewSettings::selected_node_ids, {1}); }},
        {"outlines of several nodes", [](Viewport&) {},
         [](Viewport& v) {
             v.set_setting(&ViewSettings::selected_node_ids, {1, 2, 3});
         }},
        {"an outline moved to another node leaves nothing behind",
         [](Viewport& v) { v.set_setting(&ViewSettings::selected_node_ids, {1}); },
         [](Viewport& v) { v.set_setting(&ViewSettings::selected_node_ids, {3}); }},
        {"every outline cleared",
         [](Viewport& v) {
             v.set_setting(&ViewSettings::selected_node_ids, {1, 3});
         },
         [](Viewport& v) { v.set_setting(&ViewSettings::selected_node_ids, {}); }},
        {"the gizmo's handles",
         [](Viewport& v) { v.set_setting(&ViewSettings::selected_node_ids, {1}); },
         [](Viewport& v) { v.set_setting(&ViewSettings::gizmo_mode, GizmoMode::Move); }},
    };
    for (const OverlayCase& c : cases) {
        SCOPED_TRACE(c.name);
        load_scene();
        view.set_setting(&ViewSettings::selected_node_ids, {});
        view.set_setting(&ViewSettings::gizmo_mode, std::nullopt);
        c.before(view);
        const QImage before = frame();
        const int composited = view.frame_stats().composited_frames;
        const int immediate = view.frame_stats().immediate_frames;
        c.change(view);
        const QImage composite = frame();
        // The scene was not drawn again: the kept picture carried it.
        EXPECT_EQ(view.frame_stats().composited_frames, composited + 1);
        EXPECT_EQ(view.frame_stats().immediate_frames, immediate);
        const QImage whole = whole_frame();
        EXPECT_GT(differing_pixels(before, whole), 0) << "the change shows nothing";
        EXPECT_EQ(differing_pixels(composite, whole), 0);
    }
}

TEST_F(SettledFrameTest, ARubberBandIsDrawnOverTheKeptScene) {
    load_scene();
    const QImage before = frame();
    const int composited = view.frame_stats().composited_frames;
    const int interactive = view.frame_stats().interactive_frames;
    press({60, 60}, Qt::LeftButton, Qt::ShiftModifier);
    move({250, 200}, Qt::LeftButton, Qt::ShiftModifier);
    const QImage band = frame();
    EXPECT_EQ(view.frame_stats().composited_frames, composited + 1);
    EXPECT_EQ(view.frame_stats().interactive_frames, interactive);
    const QImage whole = whole_frame();
    EXPECT_GT(differing_pixels(before, whole), 0) << "the band shows nothing";
    EXPECT_EQ(differing_pixels(band, whole), 0);
    release({250, 200}, Qt::LeftButton, Qt::ShiftModifier);
}

TEST_F(SettledFrameTest, OutlineHidesBehindTheKeptDepth) {
    load_scene();
    (void)frame();
    view.set_setting(&ViewSettings::selected_node_ids, {1});
    const QImage composite = frame();
    // The sphere's centre is nearer than the cube's box: no outline pixel shows on it.
    const QPoint sphere = project({20, 3, 0});
    EXPECT_EQ(composite.pixelColor(sphere), whole_frame().pixelColor(sphere));
    EXPECT_NE(composite.pixelColor(sphere), QColor(255, 242, 25));
}

struct InvalidationCase {
    std::string name;
    std::function<void()> change;
};

TEST_F(SettledFrameTest, SceneCameraAndSizeChangesDrawTheSceneAgain) {
    const std::vector<InvalidationCase> cases = {
        {"an edit", [this] { edit({nodes->front()}, [](Node& n) { n.color_g = 250; }); }},
        {"the camera", [this] { look_from_x(80.0); }},
        {"the view's size", [this] { view.resize(420, 300); }},
        {"hidden nodes shown", [this] { view.set_display(DisplayToggle::Hidden, true); }},
    };
    for (const InvalidationCase& c : cases) {
        SCOPED_TRACE(c.name);
        view.resize(400, 300);
        view.set_display(DisplayToggle::Hidden, false);
        load_scene();
        (void)frame();
        const int composited = view.frame_stats().composited_frames;
        c.change();
        const QImage after = frame();
        EXPECT_EQ(view.frame_stats().composited_frames, composited);
        EXPECT_EQ(differing_pixels(after, whole_frame()), 0);
    }
}

TEST_F(SettledFrameTest, StereoAndSwitchedOffDrawWhole) {
    load_scene();
    view.set_setting(&ViewSettings::keep_settled_frame, false);
    (void)frame();
    (void)frame();
    EXPECT_EQ(view.frame_stats().composited_frames, 0);
    view.set_setting(&ViewSettings::keep_settled_frame, true);
    view.set_display(DisplayToggle::Stereo, true);
    (void)frame();
    (void)frame();
    EXPECT_EQ(view.frame_stats().composited_frames, 0);
}

}  // namespace
}  // namespace solvane
