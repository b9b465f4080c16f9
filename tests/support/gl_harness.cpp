/*
 * Draws into an offscreen framebuffer and reads single pixels back, so rendering can be checked
 * without a window. The constructor leaves the context current and the framebuffer bound;
 * begin_frame then sets the viewport, camera and fixed-function state a drawing starts from, and
 * the pixel readers read whichever framebuffer is bound when they are called.
 */
#include "support/gl_harness.h"

#include <GL/gl.h>

#include <cmath>
#include <stdexcept>

namespace solvane::test {

GlHarness::GlHarness(int size, double extent) : size_(size), extent_(extent) {
    surface_.setFormat(QSurfaceFormat::defaultFormat());
    surface_.create();
    context_.setFormat(QSurfaceFormat::defaultFormat());
    if (!context_.create()) throw std::runtime_error("no OpenGL context");
    make_current();
    fbo_ = std::make_unique<QOpenGLFramebufferObject>(
        size, size, QOpenGLFramebufferObject::CombinedDepthStencil);
    fbo_->bind();
}

// The framebuffer's GL objects belong to the context, so it is freed while that is current, before
// the members go.
GlHarness::~GlHarness() {
    make_current();
    fbo_.reset();
    context_.doneCurrent();
}

void GlHarness::make_current() {
    context_.makeCurrent(&surface_);
    if (fbo_) fbo_->bind();
}

void GlHarness::begin_frame() {
    make_current();
    glViewport(0, 0, size_, size_);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-extent_, extent_, -extent_, extent_, -10.0, 10.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glDisable(GL_LIGHTING);
    glDisable(GL_BLEND);
    glDisable(GL_POINT_SMOOTH);
    glDisable(GL_LINE_SMOOTH);
}

QColor GlHarness::pixel(int x, int y) const {
    unsigned char rgba[4] = {};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return QColor(rgba[0], rgba[1], rgba[2]);
}

// With extent 1.25 and size 64, coordinate 0 gives 1.25 / 2.5 * 64 = 32. A coordinate equal to the
// extent gives 64, one past the last pixel.
int GlHarness::to_pixel(double coordinate) const {
    return static_cast<int>(std::floor((coordinate + extent_) / (2.0 * extent_) * size_));
}

QColor GlHarness::pixel_at(double x, double y) const {
    return pixel(to_pixel(x), to_pixel(y));
}

}  // namespace solvane::test
