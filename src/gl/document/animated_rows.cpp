/*
 * Turns the animated id sets into row lists for one scene, stamped with the scene's address and
 * both revisions so that a holder can tell when to build them again.
 */
#include "gl/document/animated_rows.h"

#include "core/spatial/scene.h"

namespace solvane {

AnimatedRows animated_rows(Scene& scene, const AnimatedNodes& animated) {
    AnimatedRows rows{.scene = &scene,
                      .scene_revision = scene.revision(),
                      .animated_revision = animated.revision,
                      .drawn = scene.rows_for_ids(animated.drawn),
                      .moved = scene.rows_for_ids(animated.moved),
                      .drawn_flags = std::vector<char>(scene.nodes().size(), 0)};
    // One flag per scene row: with drawn rows 1 and 3 of five, the flags become 0 1 0 1 0.
    for (std::size_t row : rows.drawn) rows.drawn_flags[row] = 1;
    return rows;
}

bool is_current(const AnimatedRows& rows, const Scene& scene, const AnimatedNodes& animated) {
    return rows.scene == &scene && rows.scene_revision == scene.revision() &&
           rows.animated_revision == animated.revision;
}

}  // namespace solvane
