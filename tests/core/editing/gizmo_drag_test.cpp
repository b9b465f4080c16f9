/*
 * Checks that dragging a gizmo handle changes a node's fields by the amount the cursor motion on
 * screen calls for. Each test builds a camera view and a gizmo frame, starts a drag on one axis
 * with begin_gizmo_drag, then passes two cursor positions to gizmo_drag_change. The result is an
 * amount to add for Move, degrees for Rotate and a factor for Size, or empty when the handle
 * cannot be dragged. The move test also applies the change to a real scene and measures where the
 * node went.
 */
#include "core/editing/gizmo_drag.h"

#include <gtest/gtest.h>

#include <Eigen/LU>
#include <memory>

#include "core/camera/orbit_camera.h"
#include "core/editing/manipulation.h"
#include "support/test_nodes.h"

namespace solvane {
namespace {

constexpr double WIDTH = 800, HEIGHT = 600;

Mat4 matrix_of(const RowMatrix4& m) {
    return Eigen::Map<const Eigen::Matrix<double, 4, 4, Eigen::RowMajor>>(m.data());
}

// The matrix and the eye both come from the same rig, so projected points and facing tests agree.
struct View {
    CameraRig rig;
    Mat4 mvp;
    Vec3 eye;
};

View view_of(const Vec3& target, double azimuth, double elevation) {
    CameraRig rig;
    rig.target = {target.x(), target.y(), target.z()};
    rig.azimuth = azimuth;
    rig.elevation = elevation;
    rig.distance = 40;
    const Point3 eye = eye_position(rig);
    // The view matrix applies first and the projection second, so their order in the product
    // matters.
    return {rig, matrix_of(projection_matrix(WIDTH / HEIGHT)) * matrix_of(view_matrix(rig)),
            Vec3(eye[0], eye[1], eye[2])};
}

ScreenPoint screen_of(const View& view, const Vec3& p) {
    return project(view.mvp, {p}, WIDTH, HEIGHT).pixels.front();
}

// A parent of the given topology with one child, seen from a camera aimed at the child.
struct Family {
    // Shared with the scene, so an edit made through child() shows up in world positions once the
    // scene is invalidated.
    std::shared_ptr<NodeList> nodes = std::make_shared<NodeList>();
    std::unique_ptr<Scene> scene;

    // The parent is turned by 30 degrees and stretched along x only, so a handle that ignored its
    // rotation or uneven scale would point the wrong way or move the node by the wrong length.
    explicit Family(std::int64_t topo) {
        NodePtr parent = test::make_node(1, 0, {5, -3, 2});
        parent->topo = topo;
        parent->rotate_z = 30;
        parent->scale_x = 2;
        nodes->push_back(parent);
        nodes->push_back(test::make_node(2, 1, {40, 25, 1}));
        scene = std::make_unique<Scene>(nodes, 1.0);
    }
    Node& child() { return *(*nodes)[1]; }
    // Returns a copy, so a position taken before an edit stays valid for comparison afterwards.
    Vec3 child_position() { return *scene->world_pos(2); }
    GizmoFrame frame(GizmoMode mode, const View& view) {
        const Node& parent = *(*nodes)[0];
        return gizmo_frame(mode,
                           {.node = child(),
                            .position = child_position(),
                            .basis = *scene->basis_matrices(2),
                            .parent = &parent,
                            .parent_world_basis = scene->basis_matrices(1)->world_basis,
                            .base_scale = 1.0},
                           view.eye, HEIGHT);
    }
};

TEST(GizmoDrag, MoveHandleFollowsTheCursorOnEveryParent) {
    for (std::int64_t topo : {TOPO_SPHERE, TOPO_TORUS, TOPO_PLANE, TOPO_CUBE}) {
        SCOPED_TRACE(topo);
        Family family(topo);
        const View view = view_of(family.child_position(), 35, 25);
        // Built once for all three axes, which works only because each pass puts the child back
        // where it was.
        const GizmoFrame frame = family.frame(GizmoMode::Move, view);
        for (int axis = 0; axis < 3; ++axis) {
            SCOPED_TRACE(axis);
            const GizmoDrag drag = begin_gizmo_drag(frame, axis, view.eye);
            const ScreenPolyline shaft =
                screen_handles(GizmoMode::Move, frame, view.mvp, WIDTH, HEIGHT)[axis];
            const auto along = axis_screen_vector(shaft);
            if (!along) continue;  // edge-on from this camera
            // A twentieth of a pixel along the drawn arrow: on a curved parent the handle is the
            // tangent, so only a small step follows it to first order.
            const ScreenPoint start = shaft.back();
            const ScreenPoint end = start + along->normalized() * 0.05;
            const auto change =
                gizmo_drag_change(GizmoMode::Move, drag, view.mvp, WIDTH, HEIGHT, start, end);
            ASSERT_TRUE(change);
            const Vec3 before = family.child_position();
            // A reference, so the change and its undo both act on the node itself.
            double& field = axis == 0   ? family.child().translate_x
                            : axis == 1 ? family.child().translate_y
                                        : family.child().translate_z;
            field += *change;
            // Without this the scene could answer with the position from before the edit.
            family.scene->invalidate();
            const Vec3 moved = family.child_position() - before;
            // The node moves along the drawn handle by the world length of those pixels there.
            const double expected = 0.05 * axis_world_per_pixel(shaft, frame.length);
            EXPECT_NEAR(moved.norm(), expected, 1e-3 * expected);
            // A dot product above 0.999 keeps the motion within about 2.6 degrees of the handle.
            EXPECT_GT(moved.normalized().dot(drag.direction), 0.999);
            // Restores the child so that the next axis starts from the position the frame was
            // built for.
            field -= *change;
            family.scene->invalidate();
        }
    }
}

TEST(GizmoDrag, RingsAndBarsChangeTheirFieldsByTheSweptAmount) {
    Family family(TOPO_SPHERE);
    const View view = view_of(family.child_position(), 10, 20);
    const GizmoFrame rotate = family.frame(GizmoMode::Rotate, view);
    const ScreenPoint centre = screen_of(view, rotate.origin);
    for (int axis = 0; axis < 3; ++axis) {
        GizmoDrag drag = begin_gizmo_drag(rotate, axis, view.eye);
        // Pixel y grows downwards, so -50 is up and the two points lie a quarter turn apart around
        // the centre.
        const ScreenPoint right = centre + ScreenPoint(50, 0), up = centre + ScreenPoint(0, -50);
        const double turned =
            *gizmo_drag_change(GizmoMode::Rotate, drag, view.mvp, WIDTH, HEIGHT, right, up);
        // Only the size is checked, because the sign depends on whether this ring faces the
        // camera.
        EXPECT_NEAR(std::abs(turned), 90.0, 1e-9);
        // The same screen motion on a ring seen from behind turns the field the other way.
        drag.toward_viewer = !drag.toward_viewer;
        EXPECT_NEAR(*gizmo_drag_change(GizmoMode::Rotate, drag, view.mvp, WIDTH, HEIGHT, right, up),
                    -turned, 1e-9);
        // Grabbed at the centre: nothing.
        EXPECT_FALSE(
            gizmo_drag_change(GizmoMode::Rotate, drag, view.mvp, WIDTH, HEIGHT, centre, up));
    }

    const GizmoFrame size = family.frame(GizmoMode::Size, view);
    // Size is dragged as a ratio, so no world length per field enters into it.
    EXPECT_EQ(size.world_per_field, Vec3::Ones());
    const GizmoDrag bar = begin_gizmo_drag(size, 0, view.eye);
    const ScreenPolyline shaft = screen_handles(GizmoMode::Size, size, view.mvp, WIDTH, HEIGHT)[0];
    const Eigen::Vector2d along = axis_screen_vector(shaft)->normalized();
    const Eigen::Vector2d across(-along.y(), along.x());
    const ScreenPoint start = shaft.back();
    // The result multiplies the size, which makes 1 mean no change. Pulling 25 pixels outwards
    // along the bar adds 25 times SIZE_PER_PIXEL to that.
    EXPECT_NEAR(*gizmo_drag_change(GizmoMode::Size, bar, view.mvp, WIDTH, HEIGHT, start,
                                   start + 25 * along),
                1 + 25 * SIZE_PER_PIXEL, 1e-9);
    // Across the bar: no growth.
    EXPECT_NEAR(
        gizmo_drag_change(GizmoMode::Size, bar, view.mvp, WIDTH, HEIGHT, start, start + 25 * across)
            .value_or(1.0),
        1.0, 1e-12);
}

TEST(GizmoDrag, ShaftPointingAtTheViewerCannotBeDragged) {
    const View view = view_of(Vec3::Zero(), 30, 40);
    GizmoFrame frame{.origin = Vec3::Zero(), .axes = Mat3::Identity(), .length = 2.0};
    // The camera aims at the origin, so an axis along the eye direction projects to almost a
    // single point and gives no screen direction to drag along.
    frame.axes.col(2) = view.eye.normalized();
    const GizmoDrag drag = begin_gizmo_drag(frame, 2, view.eye);
    EXPECT_TRUE(drag.toward_viewer);
    // The drag starts at the window centre, where the origin is drawn, and covers 50 pixels, so
    // the empty result comes from the shaft and not from a short motion.
    EXPECT_FALSE(
        gizmo_drag_change(GizmoMode::Move, drag, view.mvp, WIDTH, HEIGHT, {400, 300}, {430, 340}));
    // Seen from the opposite side, the same axis points away from the viewer.
    EXPECT_FALSE(begin_gizmo_drag(frame, 2, -view.eye).toward_viewer);
}

}  // namespace
}  // namespace solvane
