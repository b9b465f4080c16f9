#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "core/base/point.h"
#include "core/records/node.h"

namespace solvane {

// Free-form Move / Rotate / Size drags and the draw limit: the arithmetic behind the view's
// mouse and key bindings.

inline constexpr double DRAG_THRESHOLD_PX = 4.0;
inline constexpr double MOVE_PER_PIXEL = 0.0015;  // world units per pixel per unit of distance
inline constexpr double ROTATE_PER_PIXEL = 0.4;   // degrees
inline constexpr double SIZE_PER_PIXEL = 0.004;   // scale factor per pixel
inline constexpr double MIN_SCALE = 0.001;

// A scale multiplied by a drag factor. A mirrored scale stays mirrored: a result smaller than
// the smallest scale, or a factor that is not positive, gives the smallest scale with the sign
// of the old one.
[[nodiscard]] double sized_scale(double scale, double factor);

// What a pixel-form Move divides each translate change by, so that a child moves at the same
// screen speed under any parent. `parent` is null for a root; `parent_world_scale` is the
// parent's cumulative world scale when it has one. Factors that are not finite count as 1.
[[nodiscard]] Point3 move_divisors(const Node* parent,
                                   const std::optional<Point3>& parent_world_scale);

// The draw limit after one halving (factor 0.5) or doubling (2) with `total` countable nodes;
// nothing means no limit. Precondition: total > 0.
[[nodiscard]] std::optional<std::int64_t> next_draw_limit(std::optional<std::int64_t> limit,
                                                          std::int64_t total, double factor);

}  // namespace solvane
