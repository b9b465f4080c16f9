#pragma once

#include <QColor>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <memory>

namespace solvane::test {

// A current GL context rendering into a square framebuffer, with an orthographic camera that
// maps [-extent, extent] on X and Y onto the whole image, looking down -Z.
class GlHarness {
  public:
    explicit GlHarness(int size = 64, double extent = 1.25);
    ~GlHarness();

    void make_current();
    // Clears to black with depth, loads the orthographic camera, lighting off.
    void begin_frame();
    [[nodiscard]] QColor pixel(int x, int y) const;  // y counts from the bottom row
    // The pixel under a point of the XY plane.
    [[nodiscard]] QColor pixel_at(double x, double y) const;
    [[nodiscard]] int size() const { return size_; }
    [[nodiscard]] int to_pixel(double coordinate) const;

  private:
    int size_;
    double extent_;
    QOffscreenSurface surface_;
    QOpenGLContext context_;
    std::unique_ptr<QOpenGLFramebufferObject> fbo_;
};

}  // namespace solvane::test
