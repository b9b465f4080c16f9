#include "core/spatial/placement.h"

#include <cmath>
#include <limits>

#include "core/base/numeric.h"

namespace solvane {

namespace {

// A step that cannot advance (zero, not-a-number, infinite) would write not-a-numbers into the
// new node's fields; it places like a step of 0 instead.
bool advances(double step) {
    return std::isfinite(step) && step != 0.0;
}

}  // namespace

std::int64_t columns_per_row(double step, double wrap) {
    if (!advances(step)) return 1;
    const double columns = std::ceil(wrap / std::abs(step));
    if (std::isnan(columns) || columns < 1.0) return 1;
    // A tiny step fits more columns than an ordinal can count: the row never ends.
    return checked_int64(columns).value_or(std::numeric_limits<std::int64_t>::max());
}

PlacementXY wrapped_grid_offset(std::int64_t index, double step, double wrap) {
    if (!advances(step)) return {};
    const double magnitude = std::abs(step);
    const std::int64_t ordinal = index < 0 ? 0 : index;
    const std::int64_t columns = columns_per_row(magnitude, wrap);
    return {static_cast<double>(ordinal % columns) * magnitude,
            static_cast<double>(ordinal / columns) * magnitude};
}

PlacementXY step_from(double x, double y, double step, double wrap) {
    if (!advances(step)) return {x, y};
    const double magnitude = std::abs(step);
    const double next_x = x + magnitude;
    if (next_x >= wrap) return {0.0, y + magnitude};
    return {next_x, y};
}

}  // namespace solvane
