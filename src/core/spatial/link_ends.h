#pragma once

#include <array>
#include <optional>

#include "core/base/point.h"
#include "core/records/node.h"

namespace solvane {

class Scene;

// The world positions of a link's two ends; nothing when either is missing.
[[nodiscard]] std::optional<std::array<Point3, 2>> link_ends(Scene& scene, const Node& link);

}  // namespace solvane
