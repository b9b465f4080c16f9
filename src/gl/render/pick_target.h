#pragma once

#include <QSize>

class QOpenGLFunctions;

namespace solvane {

// The off-screen framebuffer that picking draws into: an RGB colour texture and a depth buffer,
// kept while the size they were made for holds. Every call needs the owning context current.
class PickTarget {
  public:
    PickTarget() = default;
    PickTarget(const PickTarget&) = delete;
    PickTarget& operator=(const PickTarget&) = delete;

    // Makes the target of this size unless it has it, then binds `return_to` again.
    void ensure(QOpenGLFunctions& gl, QSize size, unsigned return_to);
    [[nodiscard]] unsigned framebuffer() const { return fbo_; }
    // Frees the objects in the current context; without one they are only forgotten.
    void release();

  private:
    unsigned fbo_ = 0;
    unsigned colour_ = 0;
    unsigned depth_ = 0;
    QSize size_;
};

}  // namespace solvane
