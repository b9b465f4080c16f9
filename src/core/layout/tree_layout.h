#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "core/layout/layout_hierarchy.h"
#include "core/layout/scene_layout.h"
#include "core/spatial/topology.h"

namespace solvane {

// How the children of one parent are spread over its topology: translate values of slot i
// follow from a pattern in translate space, and every child gets the same scale.
enum class SlotPattern {
    Lattice,             // origin + column * column_step + row * row_step
    FibonacciAngles,     // longitude, latitude of a Fibonacci lattice; translate_z = altitude
    FibonacciCartesian,  // a Fibonacci lattice on a ball of `radius` translate units
    CubeFaces,           // slot i on face i % 6, as the lattice slot i / 6 of that face
};

struct SiblingPlan {
    SlotPattern pattern = SlotPattern::Lattice;
    std::size_t count = 0;
    std::size_t columns = 1;
    Vec3 origin = Vec3::Zero();
    Vec3 column_step = Vec3::Zero();
    Vec3 row_step = Vec3::Zero();
    double radius = 0.0;
    bool writes_subspace = false;
    double scale = 1.0;  // every child's raw scale, before the factor of its own shape
};

struct TreeSlot {
    double tx = 0.0, ty = 0.0, tz = 0.0;
    std::int64_t subspace = 0;
};

[[nodiscard]] TreeSlot tree_slot(const SiblingPlan& plan, std::size_t index);

// The pattern for `count` children of `parent` (null for the scene's roots), scale included.
// The scale keeps every two siblings' drawn spheres apart, measured through placement_offset,
// the engine's own placement, so that what is promised here is what is drawn.
[[nodiscard]] SiblingPlan plan_siblings(const Node* parent, std::size_t count, double base_scale,
                                        bool parent_scale_rewritten);

// The smallest distance between two of these points; infinity for fewer than two.
[[nodiscard]] double min_pair_distance(std::span<const Vec3> points);

// The tree layout of the children of these parent rows (LayoutHierarchy::NO_ROW: the roots).
// Nothing is written when `progress` cancels.
LayoutResult lay_out_tree(NodeList& nodes, const LayoutHierarchy& hierarchy,
                          std::span<const std::int64_t> parent_rows, double base_scale,
                          const LayoutProgress& progress);

}  // namespace solvane
