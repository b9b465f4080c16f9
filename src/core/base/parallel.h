#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

namespace solvane {

// Calls fn(begin, end) on consecutive chunks of [0, n), one chunk per hardware thread but none
// smaller than `min_chunk`; the calling thread takes the first. Callers write only their own
// chunk's rows, so the result never depends on the number of threads. `fn` must not throw.
template <class Fn>
void parallel_chunks(std::size_t n, std::size_t min_chunk, Fn&& fn) {
    const std::size_t hardware = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t chunks =
        std::clamp<std::size_t>(n / std::max<std::size_t>(min_chunk, 1), 1, hardware);
    if (chunks == 1) {
        if (n > 0) fn(std::size_t{0}, n);
        return;
    }
    const std::size_t per_chunk = (n + chunks - 1) / chunks;
    std::vector<std::jthread> helpers;
    helpers.reserve(chunks - 1);
    for (std::size_t begin = per_chunk; begin < n; begin += per_chunk)
        helpers.emplace_back(
            [&fn, begin, end = std::min(n, begin + per_chunk)] { fn(begin, end); });
    fn(std::size_t{0}, std::min(n, per_chunk));
}

// Calls fn(i) for every i in [0, n) on up to one thread per core, the calling thread among them.
// Each thread takes the next index as soon as it is done with the last, so a core that runs slower
// (these machines' second core often does) takes fewer. `fn` must not throw.
template <class Fn>
void parallel_each(std::size_t n, Fn&& fn) {
    const std::size_t threads =
        std::min<std::size_t>(n, std::max(1u, std::thread::hardware_concurrency()));
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < n;) fn(i);
    };
    {
        std::vector<std::jthread> helpers;
        for (std::size_t t = 1; t < threads; ++t) helpers.emplace_back(work);
        work();
    }
}

}  // namespace solvane
