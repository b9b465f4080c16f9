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

    // Leaves of the tree, each a group of up to about eight points close together.
    [[nodiscard]] std::size_t leaf_count() const { return leaves_.size(); }

    // For every point p of this leaf, the sum over every other point q of (p - q) / |p - q|^2,
    // into out[p]: a cell whose side is below `theta` times its distance from the whole leaf is
    // taken as one point of its count at its centre of mass. The leaf's points walk the tree
    // together, which costs a fraction of walking it point by point. Points on top of each
    // other push each other by nothing.
    void leaf_repulsion(std::size_t leaf, double theta, std::span<Vec3> out) const;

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
    std::vector<std::uint32_t> leaves_;
    static constexpr std::uint32_t MAX_GROUP = 64;
};

}  // namespace solvane
