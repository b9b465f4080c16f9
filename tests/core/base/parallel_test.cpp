/*
 * Checks that both helpers visit each index exactly once, the empty range included. Every index
 * has its own counter, so a skipped one shows 0 and a repeated one 2; atomics keep the counts
 * right across threads.
 */
#include "core/base/parallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace solvane {
namespace {

TEST(ParallelEach, EveryIndexOnceWhateverTheCount) {
    for (std::size_t n : {0u, 1u, 2u, 7u, 5000u}) {
        SCOPED_TRACE(n);
        std::vector<std::atomic<int>> calls(n);
        parallel_each(n, [&](std::size_t i) { calls[i].fetch_add(1); });
        for (std::size_t i = 0; i < n; ++i) EXPECT_EQ(calls[i].load(), 1) << i;
    }
}

TEST(ParallelChunks, ChunksCoverTheRangeWithoutOverlap) {
    for (std::size_t n : {0u, 1u, 9u, 10000u}) {
        SCOPED_TRACE(n);
        std::vector<std::atomic<int>> calls(n);
        parallel_chunks(n, 4, [&](std::size_t begin, std::size_t end) {
            // A chunk's end is exclusive, so neighbouring chunks may share that number.
            for (std::size_t i = begin; i < end; ++i) calls[i].fetch_add(1);
        });
        for (std::size_t i = 0; i < n; ++i) EXPECT_EQ(calls[i].load(), 1) << i;
    }
}

}  // namespace
}  // namespace solvane
