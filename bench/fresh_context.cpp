/*
 * Sets up an offscreen context once, then brackets each benchmark frame between a cleared,
 * camera-loaded start and a blocking finish.
 */
#include "fresh_context.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <stdexcept>

#include "bench_app.h"
#include "bench_view.h"
#include "gl/render/fixed_function_state.h"

namespace solvane::bench {

FreshContext::FreshContext() {
    ensure_application();
    surface_.create();
    if (!context_.create()) throw std::runtime_error("no OpenGL context");
    make_current();
    fbo_ = std::make_unique<QOpenGLFramebufferObject>(
        VIEW_WIDTH, VIEW_HEIGHT, QOpenGLFramebufferObject::CombinedDepthStencil);
    // Stays bound for the context's lifetime; begin_frame relies on this and does not bind it
    // again.
    fbo_->bind();
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    set_fixed_function_state();
    // Glyph matrices may scale, which would stretch the normals and skew the lighting.
    glEnable(GL_NORMALIZE);
}

FreshContext::~FreshContext() {
    make_current();
    // Freed here because deleting its GL objects needs the context current, which it no longer is
    // when members are destroyed.
    fbo_.reset();
    context_.doneCurrent();
}

void FreshContext::make_current() {
    if (!context_.makeCurrent(&surface_)) throw std::runtime_error("context not current");
}

void FreshContext::begin_frame(const CameraRig& camera) {
    make_current();
    glViewport(0, 0, VIEW_WIDTH, VIEW_HEIGHT);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(CAMERA_FOV_Y, double(VIEW_WIDTH) / VIEW_HEIGHT, CAMERA_NEAR, CAMERA_FAR);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    const Point3 eye = eye_position(camera);
    gluLookAt(eye[0], eye[1], eye[2], camera.target[0], camera.target[1], camera.target[2], 0, 0,
              1);
}

void FreshContext::end_frame() {
    // Without this, a timer could stop while queued draws are still running.
    glFinish();
}

}  // namespace solvane::bench
