#pragma once

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <memory>

#include "core/camera/orbit_camera.h"

namespace solvane::bench {

// A GL context of its own, drawing into a framebuffer of the benchmark view's size with the
// fixed-function state a full frame of the view starts with (lights, colour material, culling,
// blending), and no other state any pass could have left behind.
class FreshContext {
  public:
    FreshContext();
    ~FreshContext();
    FreshContext(const FreshContext&) = delete;
    FreshContext& operator=(const FreshContext&) = delete;

    void make_current();
    // Clears and loads the view's projection and the camera's modelview.
    void begin_frame(const CameraRig& camera);
    // Waits for the rasteriser.
    void end_frame();

  private:
    QOffscreenSurface surface_;
    QOpenGLContext context_;
    std::unique_ptr<QOpenGLFramebufferObject> fbo_;
};

}  // namespace solvane::bench
