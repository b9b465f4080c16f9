#pragma once

#include <filesystem>

namespace solvane::bench {

// The synthetic scene of `nodes` nodes that every benchmark of the project shares, written by
// the scene generator (seed 7) on first use in $SOLVANE_BENCH_DATA (default:
// build-release/bench-data).
// With `spheres`, the same scene with every glyph of its trees a solid sphere, for comparing one
// shape with the mix.
[[nodiscard]] std::filesystem::path scene_path(int nodes, bool spheres = false);

// Peak resident memory of this process so far, in bytes.
[[nodiscard]] long peak_rss_bytes();
// Resident memory of this process now, in bytes.
[[nodiscard]] long resident_bytes();

}  // namespace solvane::bench
