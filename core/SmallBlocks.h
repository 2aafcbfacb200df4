// Small blocks for the allocation wrappers and the global operator new: sizes up to 16 KiB, in
// sixteen classes 16 bytes apart up to 256 bytes and four classes per doubling above (320, 384,
// 448, 512, 640 and so on), carved from 64 KiB slabs taken from the C heap and kept for the
// process's life, each class a list of free blocks behind a spin lock of its own. The C heap of
// the Windows build costs about 80 ns an allocation and its release under Wine; these cost a
// few nanoseconds. Built with a sanitizer, every block comes from the C heap, so that the
// sanitizer sees each one.
#pragma once

#include <atomic>
#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define SMALL_BLOCKS_WATCHED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SMALL_BLOCKS_WATCHED 1
#endif
#endif

namespace SmallBlocks {

// A lock for a few instructions' work; constant-initialised, so that allocations made before
// main find it ready.
class SpinLock {
public:
    void Lock();
    void Unlock() { m_locked.store(false, std::memory_order_release); }

private:
    std::atomic<bool> m_locked{false};
};

constexpr size_t Granule = 16;
constexpr unsigned FineClasses = 16; // Granule apart, up to FineLargest
constexpr size_t FineLargest = Granule * FineClasses;
constexpr unsigned ClassesPerDoubling = 4;
constexpr unsigned Doublings = 6; // FineLargest to Largest
constexpr unsigned ClassCount = FineClasses + ClassesPerDoubling * Doublings;
constexpr size_t Largest = FineLargest << Doublings;

// The class of a block of that many bytes (1 or more), 1 to ClassCount; 0 for a size the
// blocks do not serve (above Largest, or every size when a sanitizer watches the heap).
unsigned ClassOf(size_t size);
// The bytes of a block of the class.
constexpr size_t ClassSize(unsigned sizeClass)
{
    if (sizeClass <= FineClasses)
        return sizeClass * Granule;
    const unsigned step = sizeClass - FineClasses - 1;
    const unsigned doubling = step / ClassesPerDoubling;
    return (FineLargest << doubling) + ((step % ClassesPerDoubling + 1) * (FineLargest << doubling) / ClassesPerDoubling);
}
// A block of the class, aligned to Granule; null when the C heap has no slab to give.
void* Take(unsigned sizeClass);
// Puts a block of the class back on its list.
void Give(void* block, unsigned sizeClass);

}  // namespace SmallBlocks
