/*
 * Does the arithmetic for scaling, moving and limiting what is drawn, as functions of their
 * arguments alone. The results are kept usable at the extremes: scales stay away from zero,
 * divisors stay positive and a draw limit stays at 1 or more.
 */
#include "core/editing/manipulation.h"

#include <algorithm>
#include <cmath>

#include "core/spatial/topology.h"

namespace solvane {

namespace {

// max(|v|, 1e-9), with values that are not finite counting as 1 so that a damaged parent
// cannot turn a child's position into not-a-number.
double safe_magnitude(double v) {
    if (!std::isfinite(v)) return 1.0;
    return std::max(std::abs(v), 1e-9);
}

}  // namespace

double sized_scale(double scale, double factor) {
    const double sized = scale * factor;
    // The negated comparison also catches a product that is not a number. A scale of -0.5 with
    // factor -1 gives -0.001, so dragging past zero does not flip the sign.
    if (factor <= 0.0 || !(std::abs(sized) >= MIN_SCALE)) return std::copysign(MIN_SCALE, scale);
    return sized;
}

Point3 move_divisors(const Node* parent, const std::optional<Point3>& parent_world_scale) {
    Point3 divisors{1.0, 1.0, 1.0};
    if (parent == nullptr) return divisors;
    if (parent->topo_scale != 1.0) {
        const AxisFlags linear = linear_placement_axes(parent);
        const double k = safe_magnitude(parent->topo_scale);
        for (int a = 0; a < 3; ++a)
            if (linear[a]) divisors[a] *= k;
    }
    const std::int64_t topo = effective_topology(parent->topo);
    const bool flat = parent->type == NODE_TYPE_GRID || topo == TOPO_NONE || topo == TOPO_PLANE ||
                      topo == TOPO_VIDEO || topo == TOPO_PLOT || topo == TOPO_SURFACE;
    // This multiplies onto any topo_scale divisor above: 2 from there and a parent scale of 3
    // divide the change by 6.
    if (flat && parent_world_scale)
        for (int a = 0; a < 3; ++a) divisors[a] *= safe_magnitude((*parent_world_scale)[a]);
    return divisors;
}

std::optional<std::int64_t> next_draw_limit(std::optional<std::int64_t> limit, std::int64_t total,
                                            double factor) {
    const double current = static_cast<double>(limit.value_or(total));
    // Halves go to the even neighbour (3.5 -> 4, 2.5 -> 2).
    const double rounded = std::nearbyint(current * factor);
    // The upper bound is applied while the value is still a double, because converting one too
    // large for int64 is undefined. With 7 nodes, a limit of 5 halves to 2, while doubling gives
    // 10, is cut to 7 and so returns no limit.
    const auto next = std::max<std::int64_t>(
        1, std::min<std::int64_t>(
               total, static_cast<std::int64_t>(std::min(rounded, static_cast<double>(total)))));
    if (next >= total) return std::nullopt;
    return next;
}

}  // namespace solvane
