#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

namespace solvane {

// Memory for large per-node arrays. On these machines first-touch page faults cost more than
// the arithmetic of a whole transform pass, so blocks of 256 KiB or more are advised for huge pages
// and a released block is kept for the next request that fits it: a scene recomputed on every
// edit, or a fresh state computed beside it, finds its pages already mapped.
// Memory is mapped directly, so that what is freed goes back to the system instead of lingering
// in the heap. allocate_huge memory is released with free_huge, of the same size; acquire_block
// memory with release_block.
[[nodiscard]] void* allocate_huge(std::size_t bytes);
void free_huge(void* memory, std::size_t bytes);
[[nodiscard]] void* acquire_block(std::size_t bytes);
void release_block(void* block, std::size_t bytes);

// Requests of at least this size go through acquire_block; smaller ones to the heap.
inline constexpr std::size_t LARGE_BLOCK_BYTES = std::size_t{256} << 10;

// What becomes of a freed large block: kept in the pool for the next request that fits it, or
// given straight back to the system, for arrays that are not rebuilt over and over (a file's
// pieces while it is read, the extra columns of a loaded file), whose sizes will not be asked
// for again.
enum class BlockReuse : std::uint8_t { Pooled, Returned };

template <class T, BlockReuse Reuse = BlockReuse::Pooled>
struct BlockAllocator {
    using value_type = T;
    template <class U>
    struct rebind {
        using other = BlockAllocator<U, Reuse>;
    };

    BlockAllocator() = default;
    template <class U>
    BlockAllocator(const BlockAllocator<U, Reuse>&) {}  // NOLINT: rebinding is implicit by design

    [[nodiscard]] T* allocate(std::size_t n) {
        const std::size_t bytes = n * sizeof(T);
        if (bytes >= LARGE_BLOCK_BYTES)
            return static_cast<T*>(Reuse == BlockReuse::Pooled ? acquire_block(bytes)
                                                               : allocate_huge(bytes));
        return static_cast<T*>(::operator new (bytes, std::align_val_t{alignof(T)}));
    }
    void deallocate(T* p, std::size_t n) {
        const std::size_t bytes = n * sizeof(T);
        if (bytes >= LARGE_BLOCK_BYTES)
            return Reuse == BlockReuse::Pooled ? release_block(p, bytes) : free_huge(p, bytes);
        ::operator delete (p, std::align_val_t{alignof(T)});
    }
    template <class U>
    friend bool operator==(const BlockAllocator&, const BlockAllocator<U, Reuse>&) {
        return true;
    }
};

// Asks for `bytes` at `address` to be brought into cache. Passes over a large scene read records
// of several cache lines each, which the hardware does not fetch ahead on its own.
inline void prefetch(const void* address, std::size_t bytes = 1) {
#if defined(__GNUC__)
    const char* first = static_cast<const char*>(address);
    for (std::size_t offset = 0; offset < bytes; offset += 64) __builtin_prefetch(first + offset);
#else
    (void)address, (void)bytes;
#endif
}

// A per-node array whose storage comes from the block pool.
template <class T>
using BlockVector = std::vector<T, BlockAllocator<T>>;
// A per-node array whose pages go back to the system as soon as it is freed.
template <class T>
using DirectBlockVector = std::vector<T, BlockAllocator<T, BlockReuse::Returned>>;

}  // namespace solvane
