#include <gtest/gtest.h>

#include <QSignalSpy>
#include <cmath>

#include "core/editing/gizmo.h"
#include "core/editing/manipulation.h"
#include "gl/document/scene_document.h"
#include "gl/view/viewport.h"
#include "support/viewport_fixture.h"

namespace solvane {
namespace {

using test::make_node;

// The views of these tests stand 100 units from the node, 300 pixels high: one pixel there spans
// 2 × 100 × tan(22.5°) / 300 world units, and a handle is 95 such pixels long.
const double WORLD_PER_PIXEL = 2 * 100 * std::tan(M_PI / 8) / 300;

class ViewportGizmoTest : public test::ViewportTest {
  protected:
    NodePtr show_node(GizmoMode mode) {
        NodePtr node = make_node(1, {0, 0, 0}, GEO_POINT, {128, 128, 128});
        load({node});
        view.set_setting(&ViewSettings::selected_node_ids, {1});
        view.set_setting(&ViewSettings::gizmo_mode, mode);
        (void)frame();  // handles need the matrices of a first frame
        return node;
    }
    // A press at `from`, moves through `path`, a release at its end.
    void handle_drag(QPoint from, std::initializer_list<QPoint> path) {
        press(from);
        QPoint last = from;
        for (QPoint p : path) {
            move(p, Qt::LeftButton);
            last = p;
        }
        release(last);
    }
    static bool near(const QColor& c, const std::array<double, 3>& rgb) {
        return std::abs(c.redF() - rgb[0]) < 0.12 && std::abs(c.greenF() - rgb[1]) < 0.12 &&
               std::abs(c.blueF() - rgb[2]) < 0.12;
    }
    const QPoint centre{200, 150};
};

TEST_F(ViewportGizmoTest, MoveArrowDragsItsFieldByTheCursorsWorldDistance) {
    // Seen from +Y the X arrow points to the left of the screen.
    const NodePtr node = show_node(GizmoMode::Move);
    view.view_camera().set(90.0, 0.0, 100.0, Point3{0, 0, 0});
    (void)frame();
    QObject observer;
    int manipulated = 0;  // each step of the drag is one edit of the document
    QObject::connect(&document, &SceneDocument::changed, &observer,
                     [&](const DocumentChange&) { ++manipulated; });
    handle_drag(centre + QPoint(-60, 0), {centre + QPoint(-80, 0), centre + QPoint(-100, 0)});
    EXPECT_NEAR(node->translate_x, 40 * WORLD_PER_PIXEL, 0.01 * 40 * WORLD_PER_PIXEL);
    EXPECT_EQ(node->translate_y, 0.0);
    EXPECT_EQ(node->translate_z, 0.0);
    EXPECT_EQ(manipulated, 2);
    EXPECT_FALSE(view.input().gizmo_dragging());

    // Across the arrow nothing moves; the free-form rule does not take over either.
    const double x = node->translate_x;
    handle_drag(centre + QPoint(-60, 0), {centre + QPoint(-60, 30)});
    EXPECT_EQ(node->translate_x, x);
    EXPECT_EQ(node->translate_z, 0.0);
}

TEST_F(ViewportGizmoTest, RotateRingFollowsTheCursorAroundIt) {
    // Seen from +X the X ring faces the viewer: a circle of 95 pixels about the node.
    const NodePtr node = show_node(GizmoMode::Rotate);
    const int r = static_cast<int>(std::lround(95 / std::sqrt(2.0)));
    handle_drag(centre + QPoint(r, -r), {centre + QPoint(-r, -r)});
    EXPECT_NEAR(node->rotate_x, 90.0, 1e-9);
    EXPECT_EQ(node->rotate_y, 0.0);
    EXPECT_EQ(node->rotate_z, 0.0);

    // Seen from -X the same ring turns its field the other way for the same screen motion.
    view.view_camera().set(180.0, 0.0, 100.0, Point3{0, 0, 0});
    (void)frame();
    handle_drag(centre + QPoint(r, -r), {centre + QPoint(-r, -r)});
    EXPECT_NEAR(node->rotate_x, 0.0, 1e-9);
}

TEST_F(ViewportGizmoTest, SizeBarKeepsAMirroredScaleAndItsFloor) {
    const NodePtr node = show_node(GizmoMode::Size);
    // The Y bar points left, the way the mirrored field acts.
    edit(
        {node}, [](Node& n) { n.scale_y = -2.0; }, EditKind::Placement);
    (void)frame();
    handle_drag(centre + QPoint(-60, 0), {centre + QPoint(-110, 0)});
    EXPECT_DOUBLE_EQ(node->scale_y, -2.0 * (1 + 50 * SIZE_PER_PIXEL));
    EXPECT_EQ(node->scale_x, 1.0);
    (void)frame();
    // Back past the origin, far enough for a factor below zero.
    handle_drag(centre + QPoint(-60, 0), {centre + QPoint(199, 0)});
    EXPECT_DOUBLE_EQ(node->scale_y, -MIN_SCALE);
}

TEST_F(ViewportGizmoTest, OneDragIsOneUndoStep) {
    SceneDocument document;
    NodePtr node = make_node(1, {0, 0, 0});
    document.replace({node});
    view.set_document(&document);
    look_from_x(100);
    view.set_setting(&ViewSettings::selected_node_ids, {1});
    view.set_setting(&ViewSettings::gizmo_mode, GizmoMode::Move);
    (void)frame();
    // The Y arrow points right.
    handle_drag(centre + QPoint(60, 0),
                {centre + QPoint(70, 0), centre + QPoint(80, 0), centre + QPoint(90, 0)});
    EXPECT_NEAR(node->translate_y, 30 * WORLD_PER_PIXEL, 0.3 * WORLD_PER_PIXEL);
    EXPECT_EQ(document.history().size(), 1u);
    EXPECT_EQ(document.undo_text(), "Undo Move");
    ASSERT_TRUE(document.undo());
    EXPECT_EQ(node->translate_y, 0.0);
}

TEST_F(ViewportGizmoTest, HandlesAreDrawnAndHoveredWithoutRecompilingTheScene) {
    (void)show_node(GizmoMode::Move);
    view.view_camera().set(30.0, 25.0, 100.0, Point3{0, 0, 0});
    const QImage image = frame();
    std::array<int, 3> seen{};
    for (int y = 40; y < 260; ++y)
        for (int x = 90; x < 310; ++x)
            for (int axis = 0; axis < 3; ++axis)
                if (near(image.pixelColor(x, y), AXIS_COLORS[axis])) ++seen[axis];
    for (int axis = 0; axis < 3; ++axis) EXPECT_GT(seen[axis], 20) << axis;

    // Hovering the Z arrow (straight up) highlights it; nothing is compiled again.
    const int compiled = view.frame_stats().compiled_frames;
    move(centre + QPoint(0, -60), Qt::NoButton);
    EXPECT_EQ(view.input().gizmo_hover(), 2);
    (void)frame();
    move(centre + QPoint(150, 120), Qt::NoButton);
    EXPECT_EQ(view.input().gizmo_hover(), std::nullopt);
    (void)frame();
    EXPECT_EQ(view.frame_stats().compiled_frames, compiled);
}

TEST_F(ViewportGizmoTest, NoHandlesWithoutANodeTheyMoveOrInFlyMode) {
    load({make_node(1, {0, 0, 0}), make_node(2, {0, 20, 0}),
          test::make_link(3, 1, 2, GEO_LINE, 1.0)});
    view.set_setting(&ViewSettings::gizmo_mode, GizmoMode::Move);
    view.set_setting(&ViewSettings::selected_node_ids, {3});
    (void)frame();
    EXPECT_EQ(view.input().gizmo_node(), nullptr);
    move(centre + QPoint(0, -60), Qt::NoButton);
    EXPECT_EQ(view.input().gizmo_hover(), std::nullopt);

    // The first selected node in scene order carries them, whatever the selection's order.
    view.set_setting(&ViewSettings::selected_node_ids, {3, 2, 1});
    ASSERT_NE(view.input().gizmo_node(), nullptr);
    EXPECT_EQ(view.input().gizmo_node()->id, 1);
    (void)frame();
    move(centre + QPoint(0, -60), Qt::NoButton);
    EXPECT_EQ(view.input().gizmo_hover(), 2);
    view.view_camera().set_fly(true);
    (void)frame();
    move(centre + QPoint(0, -61), Qt::NoButton);
    EXPECT_EQ(view.input().gizmo_hover(), std::nullopt);
}

}  // namespace
}  // namespace solvane
