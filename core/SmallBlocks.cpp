// The small-block lists: see SmallBlocks.h.
#include "core/SmallBlocks.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <thread>

namespace SmallBlocks {
namespace {

constexpr size_t SlabBytes = 64 * 1024;

struct FreeBlock {
    FreeBlock* next;
};

// One class: its free blocks, then the untouched end of its current slab. Constant-initialised,
// so that allocations made before main find it ready.
struct alignas(64) SizeClass {
    std::atomic<bool> locked{false};
    FreeBlock* free = nullptr;
    uint8_t* fresh = nullptr;
    uint8_t* freshEnd = nullptr;

    void Lock()
    {
        for (int spins = 0; locked.exchange(true, std::memory_order_acquire);) {
            while (locked.load(std::memory_order_relaxed)) {
                // A holder that lost its processor is waited for without burning this one.
                if (++spins > 64)
                    std::this_thread::yield();
            }
        }
    }
    void Unlock() { locked.store(false, std::memory_order_release); }
};

constinit SizeClass g_classes[ClassCount + 1];

}  // namespace

unsigned ClassOf(size_t size)
{
#ifdef SMALL_BLOCKS_WATCHED
    (void)size;
    return 0;
#else
    return size <= Largest ? static_cast<unsigned>((size + Granule - 1) / Granule) : 0;
#endif
}

void* Take(unsigned sizeClass)
{
    SizeClass& c = g_classes[sizeClass];
    const size_t bytes = ClassSize(sizeClass);
    c.Lock();
    if (FreeBlock* block = c.free) {
        c.free = block->next;
        c.Unlock();
        return block;
    }
    if (size_t(c.freshEnd - c.fresh) < bytes) {
        // The slab's remainder, smaller than a block, stays unused.
        auto* slab = static_cast<uint8_t*>(std::malloc(SlabBytes));
        if (!slab) {
            c.Unlock();
            return nullptr;
        }
        c.fresh = slab;
        c.freshEnd = slab + SlabBytes;
    }
    void* block = c.fresh;
    c.fresh += bytes;
    c.Unlock();
    return block;
}

void Give(void* block, unsigned sizeClass)
{
    SizeClass& c = g_classes[sizeClass];
    auto* entry = static_cast<FreeBlock*>(block);
    c.Lock();
    entry->next = c.free;
    c.free = entry;
    c.Unlock();
}

}  // namespace SmallBlocks
