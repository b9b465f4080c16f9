#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_set>
#include <vector>

namespace solvane {

class Scene;

// The nodes a channel animation changes: `drawn` are those whose frames write any field,
// `moved` those whose placement they write (and what hangs below them).
struct AnimatedNodes {
    std::unordered_set<std::int64_t> drawn{};
    std::unordered_set<std::int64_t> moved{};
    std::uint64_t revision = 0;  // bumped whenever either set changes
};

// The same sets as rows of one scene, for the frames of a playing animation: they redraw and
// refresh these rows while the retained list keeps drawing the rest. Valid for the scene and
// the revisions it was made for.
struct AnimatedRows {
    const Scene* scene = nullptr;
    std::uint64_t scene_revision = 0;
    std::uint64_t animated_revision = 0;
    std::vector<std::size_t> drawn;  // increasing
    std::vector<std::size_t> moved;  // increasing
    std::vector<char> drawn_flags;   // per scene row: non-zero when drawn is animated
};

[[nodiscard]] AnimatedRows animated_rows(Scene& scene, const AnimatedNodes& animated);
[[nodiscard]] bool is_current(const AnimatedRows& rows, const Scene& scene,
                              const AnimatedNodes& animated);

}  // namespace solvane
