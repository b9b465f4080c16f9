#pragma once

// The gizmo as the view works it: the handle frame of the node it sits on, the snapshot a drag
// holds, and how far one cursor step moves the grabbed field. The view supplies the node's
// transforms and the camera; it draws the frame and applies the changes.

#include <array>
#include <optional>

#include "core/editing/gizmo.h"
#include "core/spatial/scene.h"

namespace solvane {

// Where the handles sit: column i of `axes` is the unit world direction of field i, and
// `world_per_field` the world units one unit of each field moves the node (1 outside Move).
struct GizmoFrame {
    Vec3 origin = Vec3::Zero();
    Mat3 axes = Mat3::Identity();
    double length = 1.0;
    Vec3 world_per_field = Vec3::Ones();
};

// What the frame of a node is computed from. `parent` is null for a root (or a node that is its
// own parent); `parent_world_basis` is absent when the parent is not placed.
struct GizmoNodeState {
    const Node& node;
    Vec3 position;
    BasisMatrices basis;
    const Node* parent = nullptr;
    std::optional<Mat3> parent_world_basis{};
    double base_scale = 1.0;
};

// Handles HANDLE_PX long on screen, seen from `eye` in a view `view_height` pixels high.
[[nodiscard]] GizmoFrame gizmo_frame(GizmoMode mode, const GizmoNodeState& state, const Vec3& eye,
                                     double view_height);

// A drag's snapshot, held from press to release so that the node's own motion never turns the
// direction it is dragged in.
struct GizmoDrag {
    int axis = 0;
    Vec3 origin = Vec3::Zero();
    Vec3 direction = Vec3::UnitX();
    double length = 1.0;
    double world_per_field = 1.0;
    bool toward_viewer = true;
};
[[nodiscard]] GizmoDrag begin_gizmo_drag(const GizmoFrame& frame, int axis, const Vec3& eye);

// The handles projected onto a view of width × height pixels.
[[nodiscard]] std::array<ScreenPolyline, 3> screen_handles(GizmoMode mode, const GizmoFrame& frame,
                                                           const Mat4& mvp, double width,
                                                           double height);

// The change one cursor step from `previous` to `current` makes to the grabbed field, in the
// field's own units: degrees for Rotate, a scale factor for Size, translate units for Move.
// Nothing when the step changes nothing (an edge-on shaft, a ring grabbed at its centre).
[[nodiscard]] std::optional<double> gizmo_drag_change(GizmoMode mode, const GizmoDrag& drag,
                                                      const Mat4& mvp, double width, double height,
                                                      const ScreenPoint& previous,
                                                      const ScreenPoint& current);

}  // namespace solvane
