#include "core/block_storage.h"

#include <sys/mman.h>

#include <cstdlib>
#include <list>
#include <mutex>

namespace solvane {

namespace {

constexpr std::size_t HUGE_PAGE = std::size_t{2} << 20;
// Released blocks kept for reuse, at most this much in all; the oldest go first.
constexpr std::size_t RETAINED_BYTES = std::size_t{512} << 20;

constexpr std::size_t PAGE = 4096;

// Whole huge pages for blocks of at least one, whole pages for smaller ones: a huge page is
// faulted in (and zeroed) whole, which would make a small array pay for 2 MiB.
std::size_t rounded(std::size_t bytes) {
    const std::size_t unit = bytes >= HUGE_PAGE ? HUGE_PAGE : PAGE;
    return (bytes + unit - 1) / unit * unit;
}

struct Block {
    void* memory;
    std::size_t bytes;  // rounded
};

class BlockPool {
  public:
    void* acquire(std::size_t bytes) {
        bytes = rounded(bytes);
        {
            std::lock_guard lock(mutex_);
            // The smallest kept block that fits, but not one so large that its rest is wasted.
            auto best = blocks_.end();
            for (auto it = blocks_.begin(); it != blocks_.end(); ++it)
                if (it->bytes >= bytes && it->bytes <= 2 * bytes &&
                    (best == blocks_.end() || it->bytes < best->bytes))
                    best = it;
            if (best != blocks_.end()) {
                void* memory = best->memory;
                retained_ -= best->bytes;
                blocks_.erase(best);
                return memory;
            }
        }
        return allocate_huge(bytes);
    }

    void release(void* memory, std::size_t bytes) {
        bytes = rounded(bytes);
        std::list<Block> evicted;
        {
            std::lock_guard lock(mutex_);
            blocks_.push_back({memory, bytes});
            retained_ += bytes;
            while (retained_ > RETAINED_BYTES) {
                retained_ -= blocks_.front().bytes;
                evicted.splice(evicted.end(), blocks_, blocks_.begin());
            }
        }
        for (const Block& block : evicted) std::free(block.memory);
    }

  private:
    std::mutex mutex_;
    std::list<Block> blocks_;  // oldest first
    std::size_t retained_ = 0;
};

BlockPool& pool() {
    // Never destroyed: blocks may still be released by static objects at exit.
    static BlockPool* const instance = new BlockPool;
    return *instance;
}

}  // namespace

void* allocate_huge(std::size_t bytes) {
    bytes = rounded(bytes);
    const bool huge = bytes >= HUGE_PAGE;
    void* memory = std::aligned_alloc(huge ? HUGE_PAGE : PAGE, bytes);
    if (memory == nullptr) throw std::bad_alloc();
    if (huge) ::madvise(memory, bytes, MADV_HUGEPAGE);
    return memory;
}

void* acquire_block(std::size_t bytes) {
    return pool().acquire(bytes);
}

void release_block(void* block, std::size_t bytes) {
    pool().release(block, bytes);
}

}  // namespace solvane
