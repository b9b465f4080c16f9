/*
 * Sets the current context's lighting, depth, blending and culling state, and leaves the modelview
 * matrix selected and reset to identity.
 */
#include "gl/render/fixed_function_state.h"

#include <GL/gl.h>

namespace solvane {

void set_fixed_function_state() {
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    const GLfloat diffuse[] = {1, 1, 1, 1}, ambient[] = {0.3f, 0.3f, 0.3f, 1},
                  specular[] = {0.5f, 0.5f, 0.5f, 1}, position[] = {1, 2, 1, 0};
    // The light is given in eye space.
    glMatrixMode(GL_MODELVIEW);
    // GL transforms a light's position by the modelview matrix current at the call, so a leftover
    // camera matrix would turn the light.
    glLoadIdentity();
    glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
    glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
    glLightfv(GL_LIGHT0, GL_SPECULAR, specular);
    glLightfv(GL_LIGHT0, GL_POSITION, position);
    glEnable(GL_COLOR_MATERIAL);
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    glShadeModel(GL_SMOOTH);
    glEnable(GL_BLEND);
    // A source alpha of 0.25 keeps three quarters of the colour already drawn.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
}

}  // namespace solvane
