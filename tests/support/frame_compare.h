#pragma once
// How far an interactive frame is from the full frame of the same view: shared by the view's
// tests and the frame benchmarks.

#include <QColor>
#include <QImage>
#include <algorithm>
#include <cstdlib>

namespace solvane::test {

inline constexpr int FRAME_CHANNEL_TOLERANCE = 32;

// Pixels that differ at all between two pictures of the same size; every pixel when the sizes
// differ.
inline int differing_pixels(const QImage& a, const QImage& b) {
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    if (x.size() != y.size()) return x.width() * x.height();
    int count = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col)
            if (x.pixel(col, row) != y.pixel(col, row)) ++count;
    return count;
}

struct FrameComparison {
    double differing_fraction = 0.0;  // of the pixels, off by more than the tolerance
    long stray_pixels = 0;            // a node where the full frame shows background a pixel around
};

inline bool colours_differ(QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) > FRAME_CHANNEL_TOLERANCE ||
           std::abs(qGreen(a) - qGreen(b)) > FRAME_CHANNEL_TOLERANCE ||
           std::abs(qBlue(a) - qBlue(b)) > FRAME_CHANNEL_TOLERANCE;
}

inline FrameComparison compare_frames(const QImage& full, const QImage& fast, QColor background) {
    const QImage a = full.convertToFormat(QImage::Format_RGB32);
    const QImage b = fast.convertToFormat(QImage::Format_RGB32);
    const QRgb bg = background.rgb();
    const int w = std::min(a.width(), b.width()), h = std::min(a.height(), b.height());
    const auto background_around = [&](int x, int y) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const int px = std::clamp(x + dx, 0, w - 1), py = std::clamp(y + dy, 0, h - 1);
                if (colours_differ(a.pixel(px, py), bg)) return false;
            }
        return true;
    };
    long differing = 0;
    FrameComparison result;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const QRgb fast_pixel = b.pixel(x, y);
            if (colours_differ(a.pixel(x, y), fast_pixel)) ++differing;
            if (colours_differ(fast_pixel, bg) && background_around(x, y)) ++result.stray_pixels;
        }
    result.differing_fraction = w * h > 0 ? static_cast<double>(differing) / (w * h) : 0.0;
    return result;
}

}  // namespace solvane::test
