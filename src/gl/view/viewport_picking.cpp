// The view's side of colour-ID picking: which eye a point falls in, which framebuffer pixels a
// click or a band covers, and the context the pick pass draws in.

#include <algorithm>

#include "core/spatial/scene.h"
#include "gl/render/frame_context.h"
#include "gl/render/pick_pass.h"
#include "gl/view/viewport.h"

namespace solvane {

namespace {

// Picking happens in mouse handlers, outside paintGL: the context is made current for the pass
// and released after it, whatever happens in between.
class CurrentContext {
  public:
    explicit CurrentContext(QOpenGLWidget& widget) : widget_(widget) { widget_.makeCurrent(); }
    ~CurrentContext() { widget_.doneCurrent(); }
    CurrentContext(const CurrentContext&) = delete;
    CurrentContext& operator=(const CurrentContext&) = delete;

  private:
    QOpenGLWidget& widget_;
};

}  // namespace

QSize Viewport::_pick_framebuffer_size(int width) const {
    const double dpr = devicePixelRatioF();
    return {std::max(1, static_cast<int>(width * dpr)),
            std::max(1, static_cast<int>(height() * dpr))};
}

NodePtr Viewport::_pick_node(double x, double y) {
    if (scene_->nodes().empty() || width() <= 0 || height() <= 0) return nullptr;
    int eye_width = width();
    std::optional<bool> left_eye;
    double local_x = x;
    if (settings_.stereo_mode && width() >= 2) {
        // The click belongs to the eye whose half it falls in.
        const int half = width() / 2;
        const bool left = x < half;
        eye_width = left ? half : width() - half;
        left_eye = left;
        if (!left) local_x = x - half;
    }
    const double dpr = devicePixelRatioF();
    const QSize fb = _pick_framebuffer_size(eye_width);
    const int column = std::clamp(static_cast<int>(local_x * dpr), 0, fb.width() - 1);
    const int row = std::clamp(static_cast<int>((height() - 1 - y) * dpr), 0, fb.height() - 1);
    const std::vector<std::int64_t> ids = _run_pick(eye_width, left_eye, QRect(column, row, 1, 1));
    if (ids.empty() || ids.front() == 0) return nullptr;
    return scene_->node_by_id(ids.front());
}

QSet<qint64> Viewport::_pick_nodes_in_rect(double x1, double y1, double x2, double y2) {
    if (scene_->nodes().empty() || width() <= 0 || height() <= 0) return {};
    const double left = std::min(x1, x2), right = std::max(x1, x2);
    const double top = std::min(y1, y2), bottom = std::max(y1, y2);
    const double dpr = devicePixelRatioF();
    const QSize fb = _pick_framebuffer_size(width());
    const int column = std::max(0, static_cast<int>(left * dpr));
    const int row = std::max(0, static_cast<int>((height() - bottom) * dpr));
    const int w =
        std::max(1, std::min(static_cast<int>((right - left) * dpr) + 1, fb.width() - column));
    const int h =
        std::max(1, std::min(static_cast<int>((bottom - top) * dpr) + 1, fb.height() - row));
    QSet<qint64> ids;
    for (const std::int64_t id : _run_pick(width(), std::nullopt, QRect(column, row, w, h)))
        if (id != 0) ids.insert(id);
    return ids;
}

std::vector<std::int64_t> Viewport::_run_pick(int width, std::optional<bool> left_eye,
                                              QRect block) {
    // Without a context nothing has been drawn, so nothing can have been clicked.
    if (context() == nullptr || !isValid()) return {};
    const CurrentContext current(*this);
    const QSize fb = _pick_framebuffer_size(width);
    // A block reaching past the framebuffer (a zero-sized eye, a click outside) reads nothing.
    block = block.intersected(QRect(QPoint(0, 0), fb));
    if (block.isEmpty()) return {};
    FrameContext frame = _frame_context({width, height()}, left_eye);
    frame.pick = PickBlock{fb, block, defaultFramebufferObject()};
    return pick_pass_->read(frame);
}

}  // namespace solvane
