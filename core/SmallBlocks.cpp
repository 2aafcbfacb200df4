// The small-block lists: see SmallBlocks.h.
#include "core/SmallBlocks.h"

#include <cstdint>
#include <cstdlib>
#include <thread>

namespace SmallBlocks {
namespace {

constexpr size_t SlabBytes = 64 * 1024;
static_assert(FineLargest == 256 && ClassesPerDoubling == 4, "ClassOf reads the quarter above 2^8");
static_assert(ClassSize(ClassCount) == Largest && Largest <= SlabBytes);

struct FreeBlock {
    FreeBlock* next;
};

// One class: its free blocks, then the untouched end of its current slab. Constant-initialised,
// so that allocations made before main find it ready.
struct alignas(64) SizeClass {
    SpinLock lock;
    FreeBlock* free = nullptr;
    uint8_t* fresh = nullptr;
    uint8_t* freshEnd = nullptr;
};

constinit SizeClass g_classes[ClassCount + 1];

}  // namespace

void SpinLock::Lock()
{
    for (int spins = 0; m_locked.exchange(true, std::memory_order_acquire);) {
        while (m_locked.load(std::memory_order_relaxed)) {
            // A holder that lost its processor is waited for without burning this one.
            if (++spins > 64)
                std::this_thread::yield();
        }
    }
}

unsigned ClassOf(size_t size)
{
#ifdef SMALL_BLOCKS_WATCHED
    (void)size;
    return 0;
#else
    if (size <= FineLargest)
        return static_cast<unsigned>((size + Granule - 1) / Granule);
    if (size > Largest)
        return 0;
    // The doubling that holds size - 1 and its quarter, read from the two bits below its
    // highest bit.
    const auto last = static_cast<uint32_t>(size - 1);
    const unsigned high = 31u - static_cast<unsigned>(__builtin_clz(last));
    const unsigned doubling = high - 8u;
    const unsigned quarter = (last >> (high - 2u)) & 3u;
    return FineClasses + doubling * ClassesPerDoubling + quarter + 1u;
#endif
}

void* Take(unsigned sizeClass)
{
    SizeClass& c = g_classes[sizeClass];
    const size_t bytes = ClassSize(sizeClass);
    c.lock.Lock();
    if (FreeBlock* block = c.free) {
        c.free = block->next;
        c.lock.Unlock();
        return block;
    }
    if (size_t(c.freshEnd - c.fresh) < bytes) {
        // The slab's remainder, smaller than a block, stays unused.
        auto* slab = static_cast<uint8_t*>(std::malloc(SlabBytes));
        if (!slab) {
            c.lock.Unlock();
            return nullptr;
        }
        c.fresh = slab;
        c.freshEnd = slab + SlabBytes;
    }
    void* block = c.fresh;
    c.fresh += bytes;
    c.lock.Unlock();
    return block;
}

void Give(void* block, unsigned sizeClass)
{
    SizeClass& c = g_classes[sizeClass];
    auto* entry = static_cast<FreeBlock*>(block);
    c.lock.Lock();
    entry->next = c.free;
    c.free = entry;
    c.lock.Unlock();
}

}  // namespace SmallBlocks
