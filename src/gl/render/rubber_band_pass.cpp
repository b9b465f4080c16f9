/*
 * Draws a filled quad and then its outline between the two corners of the drag, under a temporary
 * pixel projection, and does nothing when the frame carries no rubber band.
 */
#include "gl/render/rubber_band_pass.h"

#include <GL/gl.h>

#include "gl/render/frame_context.h"
#include "gl/render/gl_debug.h"

namespace solvane {

void RubberBandPass::draw(const FrameContext& frame) {
    if (!frame.rubber_band) return;
    const auto& [start, end] = *frame.rubber_band;
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    // The corners wind one way or the other depending on the direction of the drag, so culling
    // would hide the fill for some drags.
    glDisable(GL_CULL_FACE);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // Bottom is the height and top is 0, so y grows downwards as in widget coordinates.
    glOrtho(0, frame.view_size.width(), frame.view_size.height(), 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    const double x0 = start.x(), y0 = start.y();
    const double x1 = end.x(), y1 = end.y();
    glColor4f(0.2f, 0.6f, 1.0f, 0.12f);
    glBegin(GL_QUADS);
    glVertex2d(x0, y0);
    glVertex2d(x1, y0);
    glVertex2d(x1, y1);
    glVertex2d(x0, y1);
    glEnd();
    glLineWidth(1.5f);
    glColor4f(0.3f, 0.7f, 1.0f, 0.9f);
    glBegin(GL_LINE_LOOP);
    glVertex2d(x0, y0);
    glVertex2d(x1, y0);
    glVertex2d(x1, y1);
    glVertex2d(x0, y1);
    glEnd();
    glLineWidth(1.0f);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
    glEnable(GL_CULL_FACE);
    check_gl("rubber band");
}

}  // namespace solvane
