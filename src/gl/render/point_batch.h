#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "core/records/node.h"

namespace solvane {

// Glyphs too small on screen to show their shape, gathered during the node walk of an
// interactive frame and drawn together as lit points of one to three pixels.
class PointBatch {
  public:
    static constexpr int MAX_POINT_PIXELS = 3;

    void clear();
    // A glyph whose bounding ball has this radius in framebuffer pixels, at a world position.
    void add(const Node& node, const std::array<double, 3>& position, double radius_px);
    [[nodiscard]] std::size_t size() const;
    // Draws every point lit as the centre of a glyph turned towards the viewer: `facing` is the
    // world direction towards the eye.
    void draw(const std::array<double, 3>& facing) const;

  private:
    struct Vertex {
        std::array<float, 3> position;
        std::array<std::uint8_t, 4> rgba;
    };
    std::array<std::vector<Vertex>, MAX_POINT_PIXELS> by_size_;
};

}  // namespace solvane
