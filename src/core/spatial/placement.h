#pragma once

#include <cstdint>

namespace solvane {

// New objects go on one lattice so that successive objects never coincide: translate_x advances
// by the placement step and, when it would reach the wrap, restarts at 0 one step higher in
// translate_y. Under an angular parent (sphere, torus, cylinder) each row is a new ring.
inline constexpr double PLACEMENT_WRAP = 360.0;
inline constexpr double DEFAULT_PLACEMENT_STEP = 5.0;
inline constexpr double DEFAULT_CHILD_Z = 5.0;

struct PlacementXY {
    double x = 0.0, y = 0.0;
    friend bool operator==(const PlacementXY&, const PlacementXY&) = default;
};

// How many multiples of |step| lie strictly below `wrap`: at least 1, and 1 for a step of 0 or
// one that is not a finite number.
[[nodiscard]] std::int64_t columns_per_row(double step, double wrap = PLACEMENT_WRAP);

// translate_x and translate_y of the object with this 0-based ordinal (a negative ordinal counts
// as 0). A step of 0, or one that is not a finite number, puts every object at (0, 0).
[[nodiscard]] PlacementXY wrapped_grid_offset(std::int64_t index, double step,
                                              double wrap = PLACEMENT_WRAP);

// The lattice point one step on from (x, y), for roots, which have no ordinal. A step of 0, or
// one that is not a finite number, stays at (x, y).
[[nodiscard]] PlacementXY step_from(double x, double y, double step, double wrap = PLACEMENT_WRAP);

}  // namespace solvane
