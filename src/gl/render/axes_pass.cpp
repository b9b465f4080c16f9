/*
 * Draws the axes unlit when the settings ask for them, and leaves lighting on and the line width
 * at 1.
 */
#include "gl/render/axes_pass.h"

#include <GL/gl.h>

#include "gl/render/frame_context.h"
#include "gl/render/gl_debug.h"

namespace solvane {

void AxesPass::draw(const FrameContext& frame) {
    if (!frame.settings.show_axes) return;
    // At a camera distance of 20 the axes are 3 units long.
    const double length = 0.15 * frame.camera.distance;
    glDisable(GL_LIGHTING);
    glLineWidth(2.0f);
    glBegin(GL_LINES);
    glColor3f(1.0f, 0.2f, 0.2f);
    glVertex3d(0, 0, 0);
    glVertex3d(length, 0, 0);
    glColor3f(0.2f, 1.0f, 0.2f);
    glVertex3d(0, 0, 0);
    glVertex3d(0, length, 0);
    glColor3f(0.2f, 0.4f, 1.0f);
    glVertex3d(0, 0, 0);
    glVertex3d(0, 0, length);
    glEnd();
    glLineWidth(1.0f);
    glEnable(GL_LIGHTING);
    check_gl("axes");
}

}  // namespace solvane
