#include "core/base/block_storage.h"

#include <sys/mman.h>

#include <cstdint>
#include <list>
#include <mutex>

namespace solvane {

namespace {

constexpr std::size_t HUGE_PAGE = std::size_t{2} << 20;
constexpr std::size_t PAGE = 4096;
// Released blocks kept for reuse, at most this much in all (a million-node transform state);
// the oldest go first.
constexpr std::size_t RETAINED_BYTES = std::size_t{256} << 20;

// Whole huge pages for blocks of at least an eighth of one, whole pages for smaller ones: a huge
// page is faulted in (and zeroed) whole, so a block of 256 KiB holds 2 MiB, but here one huge page
// costs less than a dozen small-page faults, and a 256 KiB block takes 64 of those.
bool wants_huge_pages(std::size_t bytes) {
    return bytes >= HUGE_PAGE / 8;
}

std::size_t mapped_size(std::size_t bytes) {
    const std::size_t unit = wants_huge_pages(bytes) ? HUGE_PAGE : PAGE;
    return (bytes + unit - 1) / unit * unit;
}

struct Block {
    void* memory;
    std::size_t bytes;  // as mapped
};

class BlockPool {
  public:
    void* acquire(std::size_t bytes) {
        bytes = mapped_size(bytes);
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
        bytes = mapped_size(bytes);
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
        for (const Block& block : evicted) free_huge(block.memory, block.bytes);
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
    const bool huge = wants_huge_pages(bytes);
    bytes = mapped_size(bytes);
    if (!huge) {
        void* mapped =
            ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED) throw std::bad_alloc();
        return mapped;
    }
    void* mapped = ::mmap(nullptr, bytes + HUGE_PAGE, PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) throw std::bad_alloc();
    // Keep the 2 MiB-aligned part only, so the whole range can be backed by huge pages.
    auto* start = static_cast<char*>(mapped);
    auto* aligned = reinterpret_cast<char*>(
        (reinterpret_cast<std::uintptr_t>(start) + HUGE_PAGE - 1) / HUGE_PAGE * HUGE_PAGE);
    if (aligned > start) ::munmap(start, static_cast<std::size_t>(aligned - start));
    const std::size_t tail =
        static_cast<std::size_t>(start + bytes + HUGE_PAGE - (aligned + bytes));
    if (tail > 0) ::munmap(aligned + bytes, tail);
    ::madvise(aligned, bytes, MADV_HUGEPAGE);
    return aligned;
}

void free_huge(void* memory, std::size_t bytes) {
    ::munmap(memory, mapped_size(bytes));
}

void* acquire_block(std::size_t bytes) {
    return pool().acquire(bytes);
}

void release_block(void* block, std::size_t bytes) {
    pool().release(block, bytes);
}

}  // namespace solvane
