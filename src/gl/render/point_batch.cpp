/*
 * Sorts points into one bucket per pixel width, because the point size cannot change within a draw
 * call, then issues one draw for each bucket that holds points. Buckets fill through add until
 * clear empties them; draw leaves them as they are, so a batch can be drawn again.
 */
#include "gl/render/point_batch.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

namespace solvane {

void PointBatch::clear() {
    for (auto& points : by_width_) points.clear();
}

void PointBatch::add(const Node& node, const std::array<double, 3>& position, int pixels) {
    // The clamped width halves to a bucket index: 1, 3, 5, 7 give 0, 1, 2, 3, and draw turns index
    // i back into 2i + 1. An even 4 would land in bucket 2 and come out 5 wide.
    pixels = std::clamp(pixels, 1, MAX_POINT_PIXELS);
    const auto byte = [](std::int64_t value) {
        return static_cast<std::uint8_t>(colour_byte(value));
    };
    by_width_[static_cast<std::size_t>(pixels / 2)].push_back(
        {{static_cast<float>(position[0]), static_cast<float>(position[1]),
          static_cast<float>(position[2])},
         {byte(node.color_r), byte(node.color_g), byte(node.color_b), byte(node.color_a)}});
}

std::size_t PointBatch::size() const {
    std::size_t total = 0;
    for (const auto& points : by_width_) total += points.size();
    return total;
}

void PointBatch::draw(const std::array<double, 3>& facing) const {
    if (size() == 0) return;
    glPushAttrib(GL_POINT_BIT | GL_CURRENT_BIT);
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    // Square points: smoothing would blend their edges into the background.
    glDisable(GL_POINT_SMOOTH);
    // No normal array is enabled, so this one current normal lights every point.
    glNormal3d(facing[0], facing[1], facing[2]);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    for (std::size_t i = 0; i < by_width_.size(); ++i) {
        const std::vector<Vertex>& points = by_width_[i];
        if (points.empty()) continue;
        glPointSize(static_cast<float>(2 * i + 1));
        glVertexPointer(3, GL_FLOAT, sizeof(Vertex), points.front().position.data());
        glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(Vertex), points.front().rgba.data());
        glDrawArrays(GL_POINTS, 0, static_cast<GLsizei>(points.size()));
    }
    glPopClientAttrib();
    glPopAttrib();
}

}  // namespace solvane
