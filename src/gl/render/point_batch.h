#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "core/records/node.h"

namespace solvane {

// Glyphs too small on screen to show their shape, gathered during the node walk of an
// interactive frame and drawn together as lit square points, one draw per width.
class PointBatch {
  public:
    // Points are 1, 3, 5 or 7 pixels wide: odd, so that each is centred on its pixel.
    static constexpr int MAX_POINT_PIXELS = 7;

    void clear();
    // A glyph drawn as a point `pixels` wide (odd, at most MAX_POINT_PIXELS) at a world position.
    void add(const Node& node, const std::array<double, 3>& position, int pixels);
    [[nodiscard]] std::size_t size() const;
    // Draws every point lit as the centre of a glyph turned towards the viewer: `facing` is the
    // world direction towards the eye.
    void draw(const std::array<double, 3>& facing) const;

  private:
    struct Vertex {
        std::array<float, 3> position;
        std::array<std::uint8_t, 4> rgba;
    };
    std::array<std::vector<Vertex>, (MAX_POINT_PIXELS + 1) / 2> by_width_;
};

}  // namespace solvane
