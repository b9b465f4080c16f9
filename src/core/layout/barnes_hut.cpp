#include "core/layout/barnes_hut.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>

namespace solvane {

namespace {

// A cell with this many points or fewer is summed point by point.
constexpr std::uint32_t LEAF_POINTS = 8;
constexpr int CODE_BITS = 21;  // per axis: 63 bits of Morton code
constexpr double CELLS_PER_AXIS = static_cast<double>(1u << CODE_BITS);

// The bits of v spread to every third bit.
std::uint64_t spread_bits(std::uint64_t v) {
    v &= 0x1fffff;
    v = (v | v << 32) & 0x1f00000000ffffull;
    v = (v | v << 16) & 0x1f0000ff0000ffull;
    v = (v | v << 8) & 0x100f00f00f00f00full;
    v = (v | v << 4) & 0x10c30c30c30c30c3ull;
    v = (v | v << 2) & 0x1249249249249249ull;
    return v;
}

}  // namespace

void BarnesHutTree::build(std::span<const Vec3> points) {
    cells_.clear();
    leaves_.clear();
    const std::size_t n = points.size();
    order_.resize(n);
    codes_.resize(n);
    if (n == 0) return;
    Vec3 low = points[0], high = points[0];
    for (const Vec3& p : points) {
        low = low.cwiseMin(p);
        high = high.cwiseMax(p);
    }
    points_.resize(n);
    for (std::size_t i = 0; i < n; ++i) points_[i] = (points[i] - low).cast<float>();
    const double side = std::max((high - low).maxCoeff(), 1e-300) * (1.0 + 1e-9);
    const double to_cell = CELLS_PER_AXIS / side;
    // Points sorted along the Morton curve: each octree cell is then one run of them. A radix
    // sort, a byte a pass, since the tree is rebuilt every round of a layout.
    keyed_.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        std::uint64_t code = 0;
        for (int a = 0; a < 3; ++a) {
            const double c = std::clamp((points[i][a] - low[a]) * to_cell, 0.0, CELLS_PER_AXIS - 1);
            code |= spread_bits(static_cast<std::uint64_t>(c)) << (2 - a);
        }
        keyed_[i] = {code, static_cast<std::uint32_t>(i)};
    }
    scratch_.resize(n);
    for (int shift = 0; shift < 64; shift += 8) {
        std::array<std::size_t, 257> start{};
        for (const auto& k : keyed_) ++start[((k.first >> shift) & 0xff) + 1];
        if (std::find(start.begin() + 1, start.end(), n) != start.end()) continue;
        for (std::size_t b = 0; b < 256; ++b) start[b + 1] += start[b];
        for (const auto& k : keyed_) scratch_[start[(k.first >> shift) & 0xff]++] = k;
        keyed_.swap(scratch_);
    }
    for (std::size_t i = 0; i < n; ++i) {
        codes_[i] = keyed_[i].first;
        order_[i] = keyed_[i].second;
    }
    cells_.push_back(
        {.side = static_cast<float>(side), .begin = 0, .end = static_cast<std::uint32_t>(n)});
    split(0, CODE_BITS - 1);
    // Leaves in the order of their points, so that consecutive leaves are neighbours.
    std::sort(leaves_.begin(), leaves_.end(), [this](std::uint32_t a, std::uint32_t b) {
        return cells_[a].begin < cells_[b].begin;
    });
}

void BarnesHutTree::split(std::uint32_t root, int root_level) {
    // Depth first without recursion, so a pathological point set cannot exhaust the stack.
    struct Pending {
        std::uint32_t cell;
        int level;
    };
    std::vector<Pending> stack{{root, root_level}};
    while (!stack.empty()) {
        const auto [index, level] = stack.back();
        stack.pop_back();
        Cell cell = cells_[index];
        cell.mass = cell.end - cell.begin;
        if (cell.mass > LEAF_POINTS && level >= 0) {
            // The cell's points share their code above 3 * (level + 1) bits; the next three
            // bits name the octant, so the octants are consecutive runs.
            const int shift = 3 * level;
            std::array<std::uint32_t, 9> bounds{};
            bounds[0] = cell.begin;
            for (std::uint32_t octant = 1; octant < 8; ++octant) {
                const auto first =
                    std::lower_bound(codes_.begin() + bounds[octant - 1], codes_.begin() + cell.end,
                                     octant, [shift](std::uint64_t code, std::uint32_t o) {
                                         return ((code >> shift) & 7u) < o;
                                     });
                bounds[octant] = static_cast<std::uint32_t>(first - codes_.begin());
            }
            bounds[8] = cell.end;
            cell.first_child = static_cast<std::uint32_t>(cells_.size());
            for (std::uint32_t octant = 0; octant < 8; ++octant) {
                if (bounds[octant] == bounds[octant + 1]) continue;
                cells_.push_back(
                    {.side = cell.side * 0.5f, .begin = bounds[octant], .end = bounds[octant + 1]});
                ++cell.child_count;
            }
            if (cell.child_count == 1) {
                // All in one octant: the same cell, one level down.
                cells_.pop_back();
                cell.first_child = 0;
                cell.child_count = 0;
                cell.side *= 0.5f;
                cells_[index] = cell;
                stack.push_back({index, level - 1});
                continue;
            }
            for (std::uint32_t c = 0; c < cell.child_count; ++c)
                stack.push_back({cell.first_child + c, level - 1});
        }
        if (cell.first_child == 0) leaves_.push_back(index);
        Vec3 sum = Vec3::Zero();
        for (std::uint32_t i = cell.begin; i < cell.end; ++i)
            sum += points_[order_[i]].cast<double>();
        cell.centre_of_mass = (sum / static_cast<double>(cell.mass)).cast<float>();
        cells_[index] = cell;
    }
}

void BarnesHutTree::leaf_repulsion(std::size_t leaf, double theta, std::span<Vec3> out) const {
    const Cell& group = cells_[leaves_[leaf]];
    const std::uint32_t count = group.end - group.begin;
    // The group's points, their pushes, and the ball that holds them.
    std::array<Point, MAX_GROUP> p;
    std::array<Point, MAX_GROUP> force;
    const std::uint32_t members = std::min(count, MAX_GROUP);
    Point low = points_[order_[group.begin]], high = low;
    for (std::uint32_t k = 0; k < members; ++k) {
        p[k] = points_[order_[group.begin + k]];
        force[k] = Point::Zero();
        low = low.cwiseMin(p[k]);
        high = high.cwiseMax(p[k]);
    }
    const Point centre = 0.5f * (low + high);
    const float radius = 0.5f * (high - low).norm();
    const auto theta_f = static_cast<float>(theta);

    auto push_from_point = [&](const Point& q) {
        for (std::uint32_t k = 0; k < members; ++k) {
            const Point e = p[k] - q;
            const float e2 = e.squaredNorm();
            if (e2 > 0.0f) force[k] += e / e2;
        }
    };
    std::array<std::uint32_t, 512> stack;
    std::size_t top = 0;
    stack[top++] = 0;
    while (top > 0) {
        const std::uint32_t index = stack[--top];
        const Cell& cell = cells_[index];
        // The nearest any member can be to the cell's centre of mass: when even that is far
        // enough, the cell acts on every member as one point. Cells are runs of the points, so
        // the cells holding the leaf (which would push its members by themselves) are the runs
        // around its first point; those are always opened.
        const bool holds_group = cell.begin <= group.begin && group.begin < cell.end;
        const float reach = (cell.centre_of_mass - centre).norm() - radius;
        if (!holds_group && reach > 0.0f && cell.side < theta_f * reach) {
            const auto mass = static_cast<float>(cell.mass);
            for (std::uint32_t k = 0; k < members; ++k) {
                const Point d = p[k] - cell.centre_of_mass;
                force[k] += d * (mass / d.squaredNorm());
            }
            continue;
        }
        if (cell.first_child == 0) {
            // Points of a leaf one by one (a point on top of a member pushes by nothing).
            for (std::uint32_t i = cell.begin; i < cell.end; ++i)
                push_from_point(points_[order_[i]]);
            continue;
        }
        for (std::uint32_t c = 0; c < cell.child_count && top < stack.size(); ++c)
            stack[top++] = cell.first_child + c;
    }
    for (std::uint32_t k = 0; k < members; ++k)
        out[order_[group.begin + k]] = force[k].cast<double>();
    // Points past MAX_GROUP only share a leaf when they share a spot to 21 bits a coordinate:
    // they are as good as on top of each other, and pushed by the rest as the first ones are.
    for (std::uint32_t k = members; k < count; ++k)
        out[order_[group.begin + k]] = force[0].cast<double>();
}

}  // namespace solvane
