/*
 * Draws the handles of the gizmo a frame carries, once per axis, in immediate mode. The handle
 * lines come from `handle_points`; outside Rotate mode each one is finished with a solid cap at
 * its last point, a cone for Move and a cube otherwise. Nothing is drawn without a gizmo or in a
 * pick frame. Depth testing is off throughout, so draw order alone decides what covers what.
 */
#include "gl/render/gizmo_pass.h"

#include <GL/gl.h>

#include <algorithm>
#include <numbers>

#include "gl/render/frame_context.h"
#include "gl/render/gl_debug.h"

namespace solvane {

namespace {

constexpr double ACTIVE_LIFT = 0.45;  // added to each colour component of the active handle
constexpr double CONE_RIM = 0.32;     // cone radius as a fraction of the cap size
constexpr int CONE_SEGMENTS = 12;
constexpr double SIZE_CAP = 0.55;  // Size caps are this fraction of Move's

void vertex(const Vec3& p) {
    glVertex3d(p.x(), p.y(), p.z());
}

// Two fans share one rim: the side around the tip and the disc that closes the base. `axis` must
// have unit length, or the cone is no longer `size` long.
void draw_cone(const Vec3& tip, const Vec3& axis, double size) {
    const auto [u, v] = perpendicular_basis(axis);
    const Vec3 base = tip - axis * size;
    const double r = CONE_RIM * size;
    std::array<Vec3, CONE_SEGMENTS + 1> rim;
    // The last step, k = 12, repeats the angle of k = 0, which closes both fans.
    for (int k = 0; k <= CONE_SEGMENTS; ++k) {
        const double a = 2 * std::numbers::pi * k / CONE_SEGMENTS;
        rim[k] = base + u * r * std::cos(a) + v * r * std::sin(a);
    }
    glBegin(GL_TRIANGLE_FAN);
    vertex(tip);
    for (const Vec3& p : rim) vertex(p);
    glEnd();
    glBegin(GL_TRIANGLE_FAN);
    vertex(base);
    // Walked backwards so that the disc is wound to face away from the tip, as the side faces
    // outwards.
    for (auto p = rim.rbegin(); p != rim.rend(); ++p) vertex(*p);
    glEnd();
}

// A cube whose outer face lies on the tip.
void draw_cube(const Vec3& tip, const Vec3& axis, double size) {
    const auto [u, v] = perpendicular_basis(axis);
    const double h = size * 0.5;
    const Vec3 centre = tip - axis * h;
    std::array<Vec3, 8> corner;
    int i = 0;
    for (double sx : {-1.0, 1.0})
        for (double sy : {-1.0, 1.0})
            for (double sz : {-1.0, 1.0})
                corner[i++] = centre + axis * h * sx + u * h * sy + v * h * sz;
    // Corner numbers are bits: 4 for the tip side, 2 for +u, 1 for +v. Face {4, 6, 7, 5} is
    // therefore the one on the tip.
    static constexpr int FACES[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1},
                                        {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
    glBegin(GL_QUADS);
    for (const auto& face : FACES)
        for (int c : face) vertex(corner[c]);
    glEnd();
}

}  // namespace

void GizmoPass::draw(const FrameContext& frame) {
    if (!frame.gizmo || frame.pick) return;
    const GizmoHandles& gizmo = *frame.gizmo;
    const GizmoFrame& f = gizmo.frame;
    // Caps are sized from the gizmo's length alone, so their directions are normalised first.
    const Mat3 unit = unit_columns(f.axes);
    const std::array<Polyline, 3> handles = handle_points(gizmo.mode, f.origin, f.axes, f.length);

    // Fog is the one state read beforehand and put back as found; lighting, depth testing and
    // culling are simply left on at the end.
    const bool fog = glIsEnabled(GL_FOG);
    glDisable(GL_LIGHTING);
    glDisable(GL_FOG);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    for (int axis = 0; axis < 3; ++axis) {
        const bool active = gizmo.active == axis;
        const auto& rgb = AXIS_COLORS[axis];
        // Capped at full intensity: 0.3 lifts to 0.75, while 0.6 stops at 1.0.
        const auto lift = [&](double c) { return active ? std::min(c + ACTIVE_LIFT, 1.0) : c; };
        glColor4d(lift(rgb[0]), lift(rgb[1]), lift(rgb[2]), 1.0);
        glLineWidth(active ? 3.5f : 2.0f);
        const Polyline& points = handles[axis];
        glBegin(gizmo.mode == GizmoMode::Rotate ? GL_LINE_STRIP : GL_LINES);
        for (const Vec3& p : points) vertex(p);
        glEnd();
        if (gizmo.mode == GizmoMode::Rotate) continue;
        const double size =
            f.length * ARROW_HEAD * (gizmo.mode == GizmoMode::Size ? SIZE_CAP : 1.0);
        if (gizmo.mode == GizmoMode::Move)
            draw_cone(points.back(), unit.col(axis), size);
        else
            draw_cube(points.back(), unit.col(axis), size);
    }
    if (gizmo.mode == GizmoMode::Size && gizmo.uniform_scale) {
        // The bars move together: a loop through their tips says so.
        glLineWidth(1.5f);
        glColor4d(0.85, 0.85, 0.6, 1.0);
        glBegin(GL_LINE_LOOP);
        for (const Polyline& points : handles) vertex(points.back());
        glEnd();
    }
    glLineWidth(1.0f);
    glEnable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
    if (fog) glEnable(GL_FOG);
    check_gl("gizmo");
}

}  // namespace solvane
