/*
 * Computes handle frames and turns cursor steps into field changes, keeping no state of its own. A
 * frame from gizmo_frame feeds both screen_handles, which projects it for display, and
 * begin_gizmo_drag, which copies out one axis. gizmo_drag_change then combines that frozen axis
 * with the matrix passed in for the step, so the camera may change during a drag while the dragged
 * direction stays put.
 */
#include "core/editing/gizmo_drag.h"

#include <cmath>

#include "core/editing/manipulation.h"

namespace solvane {

namespace {

constexpr double GIZMO_FOV_DEG = 45.0;

bool finite(const ScreenPoint& p) {
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

}  // namespace

GizmoFrame gizmo_frame(GizmoMode mode, const GizmoNodeState& state, const Vec3& eye,
                       double view_height) {
    GizmoFrame frame;
    frame.origin = state.position;
    switch (mode) {
        case GizmoMode::Rotate:
            frame.axes =
                rotation_axes(state.node, state.basis.parent_basis, state.basis.child_local);
            break;
        case GizmoMode::Size:
            frame.axes = unit_columns(state.basis.world_basis);
            break;
        case GizmoMode::Move: {
            const Mat3 gradient = translate_gradient(state.parent, state.node, state.base_scale,
                                                     state.parent_world_basis);
            frame.axes = unit_columns(gradient);
            for (int i = 0; i < 3; ++i) {
                // The column's length is the world distance per field unit. A length near zero, or
                // one that is not a number, becomes 1 because gizmo_drag_change divides by it.
                const double length = gradient.col(i).norm();
                frame.world_per_field[i] = length > GIZMO_EPSILON ? length : 1.0;
            }
            break;
        }
    }
    frame.length = handle_world_length(eye, frame.origin, HANDLE_PX, GIZMO_FOV_DEG, view_height);
    return frame;
}

GizmoDrag begin_gizmo_drag(const GizmoFrame& frame, int axis, const Vec3& eye) {
    const Vec3 direction = frame.axes.col(axis);
    // An axis exactly perpendicular to the line of sight has a dot product of 0 and counts as
    // facing away.
    return {.axis = axis,
            .origin = frame.origin,
            .direction = direction,
            .length = frame.length,
            .world_per_field = frame.world_per_field[axis],
            .toward_viewer = direction.dot(eye - frame.origin) > 0};
}

std::array<ScreenPolyline, 3> screen_handles(GizmoMode mode, const GizmoFrame& frame,
                                             const Mat4& mvp, double width, double height) {
    const std::array<Polyline, 3> world =
        handle_points(mode, frame.origin, frame.axes, frame.length);
    std::array<ScreenPolyline, 3> screen;
    for (int i = 0; i < 3; ++i) screen[i] = project(mvp, world[i], width, height).pixels;
    return screen;
}

std::optional<double> gizmo_drag_change(GizmoMode mode, const GizmoDrag& drag, const Mat4& mvp,
                                        double width, double height, const ScreenPoint& previous,
                                        const ScreenPoint& current) {
    if (mode == GizmoMode::Rotate) {
        const ScreenPolyline center = project(mvp, {drag.origin}, width, height).pixels;
        // Without a finite centre on screen there is no point to measure the sweep around, so the
        // step is dropped.
        if (!finite(center.front())) return {};
        const double degrees = sweep_degrees(center.front(), previous, current, drag.toward_viewer);
        if (degrees == 0.0) return {};
        return degrees;
    }
    const Polyline shaft{drag.origin + drag.direction * drag.length * SHAFT_START,
                         drag.origin + drag.direction * drag.length};
    const ScreenPolyline screen = project(mvp, shaft, width, height).pixels;
    const ScreenPoint motion = current - previous;
    const double pixels = axis_drag_pixels(screen, motion.x(), motion.y());
    if (pixels == 0.0) return {};
    // The factor applies to one step: 25 pixels along the shaft give 1 + 25 * 0.004 = 1.1.
    if (mode == GizmoMode::Size) return 1.0 + pixels * SIZE_PER_PIXEL;
    const double world_per_pixel = axis_world_per_pixel(screen, drag.length);
    if (world_per_pixel == 0.0) return {};
    // Pixels become world units, then field units: 10 pixels at 0.02 world units each, with 2
    // world units per field unit, give 0.1.
    return pixels * world_per_pixel / drag.world_per_field;
}

}  // namespace solvane
