#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "core/spatial/topology.h"

namespace solvane {

// An octree over a set of points whose cells carry their points' count and centre of mass, so
// that the pull or push of a far group of points can be taken as that of one heavy point
// (Barnes-Hut): the n-body sum costs about n log n instead of n squared.
class BarnesHutTree {
  public:
    // Rebuilds the tree over these points (which must stay alive and unchanged until the next
    // build); storage is reused from build to build.
    void build(std::span<const Vec3> points);

    // The sum over every other point q of strength * (p - q) / |p - q|^2, the far ones taken
    // by cell when a cell's side is below `theta` times its distance. `self` is the index of p
    // among the points, left out of the sum. Points on top of p push by nothing.
    [[nodiscard]] Vec3 repulsion(std::size_t self, double theta) const;

    // Point indices in the order of the tree's leaves: neighbours in space are near in it, so
    // visiting points in this order keeps the tree's cells in cache.
    [[nodiscard]] std::span<const std::uint32_t> order() const { return order_; }

  private:
    // Single precision, relative to the tree's corner: half the memory to walk, and a layout
    // needs no more than seven digits of a push.
    using Point = Eigen::Vector3f;
    struct Cell {
        Point centre_of_mass = Point::Zero();
        float side = 0.0f;
        std::uint32_t mass = 0;
        std::uint32_t first_child = 0;  // 0: a leaf
        std::uint32_t child_count = 0;
        std::uint32_t begin = 0, end = 0;  // its points in order_
    };

    void split(std::uint32_t root, int root_level);

    std::vector<Point> points_;
    std::vector<std::uint32_t> order_;
    std::vector<std::uint64_t> codes_;
    std::vector<std::pair<std::uint64_t, std::uint32_t>> keyed_, scratch_;
    std::vector<Cell> cells_;
};

}  // namespace solvane
