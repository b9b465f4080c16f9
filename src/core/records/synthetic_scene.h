#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>

namespace solvane {

// What a synthetic scene holds besides its size. The same options and seed give the same file
// on every machine: the draws come from the project's own generator (core/base/random.h).
struct SyntheticSceneOptions {
    std::int64_t nodes = 0;
    std::uint64_t seed = 7;
    // Every glyph of the forest (type 5) a solid sphere; grids and links keep their shapes.
    bool spheres = false;
    // Two columns the application does not know, a real `weight` and a text `category`, on
    // every row, as imported data carries them.
    bool extra_columns = false;
    // How many levels each glyph tree has below its root: deeper trees, for what works on the
    // hierarchy (collapsing), put more of the rows far from their roots.
    int tree_depth = 3;
};

// How many of the rows written so far are of each kind.
struct SyntheticSceneCounts {
    std::int64_t rows = 0;
    std::int64_t glyphs = 0;
    std::int64_t grids = 0;
    std::int64_t links = 0;
    std::int64_t tagged = 0;
};

// The largest scene the generator makes: beyond it ids and files stop being practical.
inline constexpr std::int64_t SYNTHETIC_SCENE_MAX_NODES = 100'000'000;
inline constexpr int SYNTHETIC_TREE_DEPTH_MAX = 12;

// Writes a node CSV of exactly `options.nodes` rows (CRLF line ends): a World row, a flat and a
// globe World Grid with 40 pins each, a forest of glyph trees (six children a parent, four
// levels unless `tree_depth` says otherwise) whose parents cycle through every topology (Plot
// and Surface included), mixed rotation conventions, non-uniform scales, cube faces and some tag
// texts, and links between leaves for the last 2 % of the rows. Fails with an Error when `nodes`
// is below 1 or above the maximum, or `tree_depth` outside 0 to SYNTHETIC_TREE_DEPTH_MAX.
SyntheticSceneCounts write_synthetic_scene(std::ostream& out, const SyntheticSceneOptions& options);

// The same into a file, replaced whole; fails with an Error naming the file when it cannot be
// written.
SyntheticSceneCounts write_synthetic_scene(const std::filesystem::path& path,
                                           const SyntheticSceneOptions& options);

}  // namespace solvane
