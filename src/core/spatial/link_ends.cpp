/*
 * Looks up the world positions of a link's parent and B end, in that order, taking id 0 as no end
 * and giving up unless both are found.
 */
#include "core/spatial/link_ends.h"

#include "core/spatial/link_geometry.h"
#include "core/spatial/scene.h"

namespace solvane {

std::optional<std::array<Point3, 2>> link_ends(Scene& scene, const Node& link) {
    const std::int64_t a_id = link.parent_id, b_id = link_b_end(link);
    if (a_id == 0 || b_id == 0) return std::nullopt;
    const auto a = scene.world_pos(a_id);
    const auto b = scene.world_pos(b_id);
    if (!a || !b) return std::nullopt;
    return std::array<Point3, 2>{Point3{a->x(), a->y(), a->z()}, Point3{b->x(), b->y(), b->z()}};
}

}  // namespace solvane
