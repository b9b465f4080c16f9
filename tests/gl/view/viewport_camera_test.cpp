/*
 * Drives the viewport's camera through scene loads, saved views, mouse gestures, focus and follow,
 * and checks the rig that results. The camera keeps two rigs: a gesture sets the goal, and the
 * live rig either matches it at once or glides towards it as frames are drawn. Loads reach the
 * camera through the document, while the tests that load nothing zoom from a distance of 500. Many
 * expected values are worked out from a factor, a floor or a clamp, so changing one of those
 * constants means changing the numbers here.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <cmath>
#include <limits>

#include "gl/view/viewport.h"
#include "support/viewport_fixture.h"

namespace solvane {
namespace {

using test::make_node;
using test::make_world;

class ViewportCameraTest : public test::ViewportTest {
  protected:
    // Replaces the document's scene and does not touch the camera itself, so the rig a test reads
    // afterwards is the one the replacement left. The fixture's list is taken again because the
    // document now holds another one.
    void load_framed(NodeList list) {
        document.replace(std::move(list));
        nodes = document.shared_nodes();
    }
};

TEST_F(ViewportCameraTest, FramesTheSceneOnLoad) {
    QSignalSpy changed(&view, &Viewport::cameraChanged);
    // The world node must not count: with it, the centre would move away from the node at 100. A
    // single point has no extent, so the distance of 50 is a least distance and not a measured
    // one.
    load_framed({make_world(1, {0, 0, 0}), make_node(2, {100, 0, 0})});
    EXPECT_EQ(view.view_camera().live().target, (Point3{100, 0, 0}));
    EXPECT_EQ(view.view_camera().live().distance, 50.0);
    EXPECT_EQ(view.view_camera().live().azimuth, 45.0);  // never changed by a load
    EXPECT_EQ(changed.count(), 1);
    // An axis view looks at the origin and not at the scene's centre, so it has to stand back far
    // enough to take in the node: 1.5 × 100 = 150.
    view.view_camera().select(1);
    EXPECT_EQ(view.view_camera().live().distance, 150.0);  // the axis distance
    EXPECT_EQ(view.view_camera().live().target, (Point3{0, 0, 0}));
}

TEST_F(ViewportCameraTest, SceneWithoutVisualNodesKeepsTheRig) {
    view.view_camera().set(10.0, 20.0, 77.0, Point3{1, 2, 3});
    auto camera_row = make_node(2, {500, 0, 0});
    camera_row->type = NODE_TYPE_CAMERA;
    load_framed({make_world(1, {0, 0, 0}), camera_row});
    EXPECT_EQ(view.view_camera().live(), (CameraRig{10.0, 20.0, 77.0, {1, 2, 3}}));
    view.view_camera().select(3);
    // This is the distance an axis view has before any load, not the camera row's x of 500. Had
    // that row been counted, the factor of 1.5 would have given 750.
    EXPECT_EQ(view.view_camera().live().distance, 500.0);
}

TEST_F(ViewportCameraTest, FramingIgnoresPositionsThatAreNotFinite) {
    // The NaN comes first in the list, where it would spoil a running minimum or maximum if it
    // were let in. The result has to equal that of the second node alone.
    load_framed({make_node(1, {std::numeric_limits<double>::quiet_NaN(), 0, 0}),
                 make_node(2, {100, 0, 0})});
    EXPECT_EQ(view.view_camera().live().target, (Point3{100, 0, 0}));
    EXPECT_EQ(view.view_camera().live().distance, 50.0);
}

TEST_F(ViewportCameraTest, WorldGridCornersWidenTheFrame) {
    auto grid = make_node(1, {0, 0, 0});
    grid->type = NODE_TYPE_GRID;
    load_framed({grid});
    EXPECT_EQ(view.view_camera().live().distance,
              1.5 * 360.0);  // the default window spans 360 × 180
}

TEST_F(ViewportCameraTest, SavedViewsWrapAndLock) {
    EXPECT_EQ(view.view_camera().names(),
              (std::vector<std::string>{"Main", "+X View", "+Y View", "+Z View"}));
    // An index past either end wraps round the four views: -1 becomes 3 and 4 becomes 0.
    view.view_camera().select(-1);
    EXPECT_EQ(view.view_camera().active(), 3);
    EXPECT_TRUE(view.view_camera().active_locked());
    view.view_camera().select(4);
    EXPECT_EQ(view.view_camera().active(), 0);
    view.view_camera().cycle();
    EXPECT_EQ(view.view_camera().active(), 1);
}

TEST_F(ViewportCameraTest, LockedViewsZoomButDoNotOrbitAndRememberTheZoom) {
    view.view_camera().select(3);
    const CameraRig before = view.view_camera().live();
    drag({100, 100}, {150, 130});
    EXPECT_EQ(view.view_camera().live(), before);
    drag({100, 100}, {150, 130}, Qt::MiddleButton);
    EXPECT_EQ(view.view_camera().live(), before);
    // One wheel notch of 120 multiplies the distance by 0.88, so 500 becomes 440. Zoom stays
    // allowed under the lock because it leaves the viewing direction alone.
    wheel(120);
    EXPECT_DOUBLE_EQ(view.view_camera().live().distance, 500.0 * 0.88);
    // Leaving the view and coming back must restore the zoomed distance, so each saved view has to
    // store its own rig.
    view.view_camera().select(0);
    view.view_camera().select(3);
    EXPECT_DOUBLE_EQ(view.view_camera().live().distance, 500.0 * 0.88);
}

TEST_F(ViewportCameraTest, FlyModeLeavesLockedViewsFirst) {
    std::vector<std::string> order;
    QObject::connect(&view, &Viewport::cameraChanged,
                     [&](int i) { order.push_back("camera " + std::to_string(i)); });
    QObject::connect(&view, &Viewport::flyModeChanged,
                     [&](bool on) { order.push_back(on ? "fly on" : "fly off"); });
    view.view_camera().select(1);
    // Selecting view 1 has already reported a camera change; it is dropped so that the list holds
    // just what entering fly mode emits.
    order.clear();
    view.view_camera().set_fly(true);
    EXPECT_EQ(order, (std::vector<std::string>{"camera 0", "fly on"}));
    view.view_camera().select(2);  // a locked view ends fly mode
    EXPECT_FALSE(view.view_camera().fly());
}

TEST_F(ViewportCameraTest, FocusFitsTheRadius) {
    // A square window, so that neither width nor height narrows the fit and the expected distance
    // depends on the radius alone.
    view.resize(400, 400);
    view.focus_on({5, 6, 7});
    EXPECT_EQ(view.view_camera().live().target, (Point3{5, 6, 7}));
    EXPECT_NEAR(view.view_camera().live().distance, 3.3971, 1e-4);
    // Focus sets both rigs together; a goal left behind would make the view glide after the jump.
    EXPECT_EQ(view.view_camera().goal(), view.view_camera().live());
    // So small a radius would bring the eye almost onto the point, so the distance stops at 1.
    view.focus_on({1, 1, 1}, 0.01);
    EXPECT_EQ(view.view_camera().live().distance, 1.0);
    // A target that is not finite is ignored as a whole, which leaves the previous focus in place.
    view.focus_on({std::numeric_limits<double>::quiet_NaN(), 0, 0});
    EXPECT_EQ(view.view_camera().live().target, (Point3{1, 1, 1}));
}

TEST_F(ViewportCameraTest, BoundRadiusCoversTheVisibleGlyph) {
    auto root = make_node(1, {0, 0, 0});
    auto child = make_node(2, {10, 0, 0});
    child->parent_id = 1;
    auto hidden = make_node(3, {100, 0, 0});
    hidden->parent_id = 1;
    hidden->hide = 1;
    auto orphan = make_node(4, {500, 0, 0});  // parent_id 0: a root, even beside a node of id 0
    auto zero = make_node(0, {0, 0, 0});
    load_framed({root, child, hidden, orphan, zero});
    // The child's world position is read back and not assumed to be 10, since the parent's
    // transform also acts on it. The added 1.0 is the glyph's own radius, the same value the
    // childless node gives below.
    const auto child_pos = *view.world_position(2);
    const double expected = std::hypot(child_pos[0], child_pos[1], child_pos[2]) + 1.0;
    EXPECT_NEAR(view.bound_radius(*root), expected, 1e-9);
    // If parent_id 0 were taken as a link to the node of id 0, the orphan at 500 would count as
    // its child and the radius would exceed 500.
    EXPECT_NEAR(view.bound_radius(*zero), 1.0, 1e-9);
    view.set_display(DisplayToggle::Hidden, true);
    EXPECT_GT(view.bound_radius(*root), expected);
}

TEST_F(ViewportCameraTest, StateSnapshotRestores) {
    view.view_camera().set(12.0, 34.0, 56.0, Point3{1, 2, 3});
    const CameraState state = view.view_camera().state();
    view.view_camera().set(0.0, 0.0, 10.0, Point3{0, 0, 0});
    view.view_camera().select(2);
    // The spy starts after the select above, so the one signal counted belongs to the restore.
    QSignalSpy changed(&view, &Viewport::cameraChanged);
    CameraState restored = state;
    restored.active = 99;
    view.view_camera().restore(restored);
    EXPECT_EQ(view.view_camera().active(), 3);  // clamped to the last view
    // The restored rig wins over the one stored for the view that becomes active, even though that
    // view is locked.
    EXPECT_EQ(view.view_camera().live(), (CameraRig{12.0, 34.0, 56.0, {1, 2, 3}}));
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(ViewportCameraTest, SmoothingSettings) {
    view.view_camera().set_smoothing(1.0, "all");
    EXPECT_EQ(view.view_camera().smoothing_tau(), TAU_MAX);
    EXPECT_EQ(view.view_camera().smoothing_scope(), "all");
    // An unknown scope is refused without touching the current one, and leaving the scope out
    // below keeps it too. The time constant is clamped to the range from 0 to TAU_MAX.
    view.view_camera().set_smoothing(0.33, "sideways");
    EXPECT_EQ(view.view_camera().smoothing_scope(), "all");
    view.view_camera().set_smoothing(-1.0);
    EXPECT_EQ(view.view_camera().smoothing_tau(), 0.0);
}

TEST_F(ViewportCameraTest, ComboScopeGlidesOnlyTheTwoButtonDrag) {
    view.view_camera().set_smoothing(TAU_ORTAVO);
    const double azimuth = view.view_camera().live().azimuth;
    // Ten pixels to the right turn the azimuth by -4, that is 0.4 degrees a pixel. A one-button
    // drag lies outside the default scope and so skips the glide.
    drag({100, 100}, {110, 100});
    EXPECT_DOUBLE_EQ(view.view_camera().live().azimuth, azimuth - 4.0);  // immediate
    EXPECT_FALSE(view.is_animating());

    press({100, 100}, Qt::LeftButton);
    // The last argument names the buttons already held, which is what makes this second press a
    // two-button drag. Moving 10 pixels down then scales the goal by 1.05, to 525.
    press({100, 100}, Qt::RightButton, Qt::NoModifier, Qt::LeftButton);
    move({100, 110}, Qt::LeftButton | Qt::RightButton);
    EXPECT_DOUBLE_EQ(view.view_camera().goal().distance, 500.0 * 1.05);
    EXPECT_DOUBLE_EQ(view.view_camera().live().distance, 500.0);  // the live rig lags
    EXPECT_TRUE(view.is_animating());
    (void)frame();
    EXPECT_GT(view.view_camera().live().distance, 500.0);
    release({100, 110}, Qt::RightButton, Qt::NoModifier, Qt::LeftButton);
    release({100, 110}, Qt::LeftButton);
    // Turning smoothing off in mid-glide must land the live rig on its goal, not strand it
    // halfway.
    view.view_camera().set_smoothing(0.0);
    EXPECT_DOUBLE_EQ(view.view_camera().live().distance, 500.0 * 1.05);
    EXPECT_FALSE(view.is_animating());
}

TEST_F(ViewportCameraTest, NothingGlidesInFlyMode) {
    view.view_camera().set_smoothing(TAU_ORTAVO, "all");
    view.view_camera().set_fly(true);
    const Point3 before = view.view_camera().live().target;
    // In fly mode the wheel carries the target along and leaves the distance alone. The scope
    // "all" is set to show that fly mode overrides even the widest smoothing.
    wheel(120);
    EXPECT_EQ(view.view_camera().live(), view.view_camera().goal());
    EXPECT_NE(view.view_camera().live().target, before);
    EXPECT_EQ(view.view_camera().live().distance, 500.0);
}

TEST_F(ViewportCameraTest, FollowMovesTheTargetOntoTheSelection) {
    load_framed({make_node(1, {0, 0, 0}), make_node(2, {30, 40, 0})});
    view.set_setting(&ViewSettings::selected_node_ids, {2});
    view.set_setting(&ViewSettings::follow_selected, true);
    (void)frame();
    EXPECT_EQ(view.view_camera().live().target, (Point3{30, 40, 0}));
    EXPECT_EQ(view.view_camera().goal().target, (Point3{30, 40, 0}));
}

TEST_F(ViewportCameraTest, StereoDrawsBothHalves) {
    test::ViewportTest::load({make_node(1, {0, 0, 0})});
    view.set_display(DisplayToggle::Stereo, true);
    const QImage image = frame();
    const QColor red(255, 0, 0);
    // In an image 400 pixels wide the halves are centred at x 100 and 300. Column 200 is the seam,
    // where a single undivided picture would show the node.
    EXPECT_EQ(image.pixelColor(100, 150), red);
    EXPECT_EQ(image.pixelColor(300, 150), red);
    EXPECT_NE(image.pixelColor(200, 150), red);
}

}  // namespace
}  // namespace solvane
