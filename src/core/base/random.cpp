/*
 * Expands one seed into four state words and turns 64-bit steps of that state into reals or
 * integers. The other draws go through next_u64, which advances the state, so a seed's results
 * depend on the order of calls.
 */
#include "core/base/random.h"

#include <random>

namespace solvane {

namespace {

std::uint64_t splitmix64(std::uint64_t& state) {
    std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

constexpr std::uint64_t rotl(std::uint64_t x, int k) {
    return (x << k) | (x >> (64 - k));
}

}  // namespace

Random::Random(std::uint64_t seed) {
    // splitmix64 never yields four zero words in a row, the one state xoshiro cannot leave.
    for (std::uint64_t& word : state_) word = splitmix64(seed);
}

std::uint64_t Random::next_u64() {
    const std::uint64_t result = rotl(state_[1] * 5, 7) * 9;
    const std::uint64_t t = state_[1] << 17;
    // Later lines use words that earlier ones have changed, so their order is part of the
    // sequence; t is saved first because state_[1] changes.
    state_[2] ^= state_[0];
    state_[3] ^= state_[1];
    state_[1] ^= state_[2];
    state_[0] ^= state_[3];
    state_[2] ^= t;
    state_[3] = rotl(state_[3], 45);
    return result;
}

double Random::uniform01() {
    // The shift leaves 53 bits, which a double holds exactly, so the largest result is 1 - 2^-53.
    return static_cast<double>(next_u64() >> 11) * 0x1.0p-53;
}

double Random::uniform_real(double lo, double hi) {
    return lo + (hi - lo) * uniform01();
}

std::int64_t Random::uniform_int(std::int64_t lo, std::int64_t hi) {
    if (lo > hi) {
        throw Error("Cannot draw an integer from the empty range " + std::to_string(lo) + " to " +
                    std::to_string(hi) + ".");
    }
    // Unsigned arithmetic keeps the span exact even for the full 64-bit range.
    const std::uint64_t span = static_cast<std::uint64_t>(hi) - static_cast<std::uint64_t>(lo);
    std::uint64_t offset = next_u64();
    // The full 64-bit range needs no reduction, and span + 1 would wrap to zero there.
    if (span != UINT64_MAX) {
        const std::uint64_t range = span + 1;
        // Cuts off the uneven tail: for 1 to 6 the range is 6, UINT64_MAX % 6 is 3, and the top
        // four raw values are drawn again.
        const std::uint64_t limit = UINT64_MAX - UINT64_MAX % range;
        while (offset >= limit) offset = next_u64();
        offset %= range;
    }
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(lo) + offset);
}

Random& shared_random() {
    static Random generator = [] {
        std::random_device device;
        const std::uint64_t seed = (std::uint64_t{device()} << 32) | device();
        return Random(seed);
    }();
    return generator;
}

}  // namespace solvane
