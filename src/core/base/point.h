#pragma once

#include <array>

namespace solvane {

// Plain coordinate triples and pairs for the display-side arithmetic (shapes, camera), which
// widget headers include; the spatial engine's Eigen vectors stay behind its own interface.
using Point3 = std::array<double, 3>;
using Point2 = std::array<double, 2>;

}  // namespace solvane
