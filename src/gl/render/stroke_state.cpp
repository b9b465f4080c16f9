/*
 * Switches culling off at the first width of a run of strokes and back on when the run ends, only
 * if it was on before.
 */
#include "gl/render/stroke_state.h"

#include <GL/gl.h>

namespace solvane {

StrokeState::~StrokeState() {
    end_strokes();
    glLineWidth(1.0f);
    glPointSize(1.0f);
}

void StrokeState::set_width(float pixels) {
    if (!stroking_) {
        culled_ = glIsEnabled(GL_CULL_FACE) == GL_TRUE;
        if (culled_) glDisable(GL_CULL_FACE);
        stroking_ = true;
    }
    glLineWidth(pixels);
    glPointSize(pixels);
}

void StrokeState::end_strokes() {
    if (!stroking_) return;
    if (culled_) glEnable(GL_CULL_FACE);
    stroking_ = false;
}

}  // namespace solvane
