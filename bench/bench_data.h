#pragma once

#include <filesystem>

namespace solvane::bench {

// The synthetic scene of `nodes` nodes that every benchmark of the project shares, written by
// the scene generator (seed 7) on first use in $SOLVANE_BENCH_DATA (default:
// build-release/bench-data).
[[nodiscard]] std::filesystem::path scene_path(int nodes);

// Peak resident memory of this process so far, in bytes.
[[nodiscard]] long peak_rss_bytes();
// Resident memory of this process now, in bytes.
[[nodiscard]] long resident_bytes();

}  // namespace solvane::bench
