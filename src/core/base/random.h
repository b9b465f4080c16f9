#pragma once

#include <cstdint>
#include <span>

#include "core/base/error.h"

namespace solvane {

// A small seeded pseudo-random generator (xoshiro256**, seeded through splitmix64) with its own
// uniform helpers. Standard-library distributions are not used because their algorithms differ
// between implementations; with these, a seed yields the same glyphs and designs everywhere.
class Random {
  public:
    explicit Random(std::uint64_t seed);

    // The next raw 64 random bits.
    [[nodiscard]] std::uint64_t next_u64();

    // A real uniform in [0, 1), from the top 53 bits of one draw.
    [[nodiscard]] double uniform01();

    // A real uniform between `lo` and `hi`, one draw.
    [[nodiscard]] double uniform_real(double lo, double hi);

    // An integer uniform in [lo, hi], both ends included; fails when lo > hi. Unbiased: draws
    // that would favour some values are rejected and drawn again.
    [[nodiscard]] std::int64_t uniform_int(std::int64_t lo, std::int64_t hi);

    // One item of a non-empty ordered list, each equally likely; one uniform_int draw.
    template <class T>
    [[nodiscard]] const T& choice(std::span<const T> items) {
        if (items.empty()) throw Error("Cannot choose from an empty list.");
        const auto last = static_cast<std::int64_t>(items.size()) - 1;
        return items[static_cast<std::size_t>(uniform_int(0, last))];
    }

  private:
    std::uint64_t state_[4];
};

// The application's shared generator, seeded once per run from the operating system's entropy.
// For draws that need not repeat from run to run; GUI thread only.
[[nodiscard]] Random& shared_random();

}  // namespace solvane
