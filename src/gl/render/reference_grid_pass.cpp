/*
 * Draws two crossing sets of unlit lines centred on the world origin, coloured from the World row
 * or, without one, from the default, and draws nothing if the setting is off or the scan found a
 * grid.
 */
#include "gl/render/reference_grid_pass.h"

#include <GL/gl.h>

#include <algorithm>

#include "core/spatial/scene.h"
#include "gl/render/frame_context.h"
#include "gl/render/gl_debug.h"
#include "gl/render/node_paint.h"
#include "gl/render/scene_scan.h"

namespace solvane {

namespace {

constexpr int REFERENCE_GRID_HALF_LINES = 20;

}  // namespace

void ReferenceGridPass::draw(const FrameContext& frame) {
    if (!frame.settings.show_grid || frame.scan.has_grid) return;
    const NodePtr world = frame.scene.world_node();
    if (world)
        glColor3f(colour_channel(world->ref_grid_color_r), colour_channel(world->ref_grid_color_g),
                  colour_channel(world->ref_grid_color_b));
    else
        glColor3f(REF_GRID_DEFAULT_RGB.r / 255.0f, REF_GRID_DEFAULT_RGB.g / 255.0f,
                  REF_GRID_DEFAULT_RGB.b / 255.0f);
    // Up to a distance of 250 the spacing stays at 10; at 1000 it is 40, and the lines reach 800
    // each way.
    const double spacing = std::max(10.0, 0.04 * frame.camera.distance);
    const double reach = REFERENCE_GRID_HALF_LINES * spacing;
    glDisable(GL_LIGHTING);
    glLineWidth(1.0f);
    glBegin(GL_LINES);
    // Counting both ends gives 41 values of i, each adding one line along y and one along x.
    for (int i = -REFERENCE_GRID_HALF_LINES; i <= REFERENCE_GRID_HALF_LINES; ++i) {
        const double t = i * spacing;
        glVertex3d(t, -reach, 0.0);
        glVertex3d(t, reach, 0.0);
        glVertex3d(-reach, t, 0.0);
        glVertex3d(reach, t, 0.0);
    }
    glEnd();
    glEnable(GL_LIGHTING);
    check_gl("reference grid");
}

}  // namespace solvane
