// Allocation wrappers with one heap compaction and one retry, and the global operator new.
// Every block starts with a header of one granule that names its small-block class (0: a block
// of the C heap) and, for a block of the C heap, the bytes it holds, so that a release needs no
// size.
#include "core/Memory.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/SmallBlocks.h"

namespace {

struct alignas(SmallBlocks::Granule) BlockHeader {
    uint32_t sizeClass;
    uint64_t capacity;  // of a block of the C heap: the bytes after the header
};
static_assert(sizeof(BlockHeader) == SmallBlocks::Granule, "blocks keep the granule's alignment");

BlockHeader* HeaderOf(void* block) { return static_cast<BlockHeader*>(block) - 1; }

// Large blocks given back are kept for the next requests of about their size, a few at a time,
// as the C library of the native build keeps freed pages: under Wine the C heap hands every
// block of more than about half a megabyte back to the system, so a program that makes and
// drops large arrays or surfaces would get fresh pages, faulted in and zeroed, each time.
class KeptBlocks {
public:
    static constexpr size_t From = 256 * 1024;

    // A kept block of at least size bytes and at most twice as many, or null.
    BlockHeader* Take(size_t size)
    {
        m_lock.Lock();
        int best = -1;
        for (int i = 0; i < m_count; ++i) {
            const uint64_t capacity = m_blocks[i]->capacity;
            if (capacity >= size && capacity / 2 <= size &&
                (best < 0 || capacity < m_blocks[best]->capacity))
                best = i;
        }
        BlockHeader* block = nullptr;
        if (best >= 0) {
            block = m_blocks[best];
            m_bytes -= block->capacity;
            m_blocks[best] = m_blocks[--m_count];
        }
        m_lock.Unlock();
        return block;
    }

    // True when the block is kept; false leaves it to the caller.
    bool Keep(BlockHeader* block)
    {
        m_lock.Lock();
        const bool kept = m_count < MaxBlocks && m_bytes + block->capacity <= MaxBytes;
        if (kept) {
            m_blocks[m_count++] = block;
            m_bytes += block->capacity;
        }
        m_lock.Unlock();
        return kept;
    }

    // Hands every kept block back to the C heap.
    void GiveBack()
    {
        m_lock.Lock();
        while (m_count > 0)
            std::free(m_blocks[--m_count]);
        m_bytes = 0;
        m_lock.Unlock();
    }

private:
    static constexpr int MaxBlocks = 8;
    static constexpr uint64_t MaxBytes = 64u << 20;
    SmallBlocks::SpinLock m_lock;
    BlockHeader* m_blocks[MaxBlocks] = {};
    int m_count = 0;
    uint64_t m_bytes = 0;
};

constinit KeptBlocks g_kept;

// Whether blocks of that size are kept: not in a sanitizer's build, which watches every block.
bool Keeps(size_t size)
{
#ifdef SMALL_BLOCKS_WATCHED
    (void)size;
    return false;
#else
    return size >= KeptBlocks::From;
#endif
}

BlockHeader* HeapBlock(size_t size)
{
    if (Keeps(size))
        if (BlockHeader* kept = g_kept.Take(size))
            return kept;
    auto* header = static_cast<BlockHeader*>(std::malloc(size + sizeof(BlockHeader)));
    if (header)
        header->capacity = size;
    return header;
}

void* Allocate(size_t size)
{
    if (size > SIZE_MAX - sizeof(BlockHeader))
        return nullptr;
    const unsigned sizeClass = SmallBlocks::ClassOf(size + sizeof(BlockHeader));
    BlockHeader* header =
        sizeClass ? static_cast<BlockHeader*>(SmallBlocks::Take(sizeClass)) : HeapBlock(size);
    if (!header)
        return nullptr;
    header->sizeClass = sizeClass;
    return header + 1;
}

// With one heap compaction and one more try.
void* AllocateOrCompact(size_t size)
{
    void* p = Allocate(size);
    if (!p) {
        g_kept.GiveBack();
        CompactHeap();
        p = Allocate(size);
    }
    return p;
}

void Release(void* block)
{
    if (!block)
        return;
    BlockHeader* header = HeaderOf(block);
    if (header->sizeClass)
        SmallBlocks::Give(header, header->sizeClass);
    else if (!Keeps(header->capacity) || !g_kept.Keep(header))
        std::free(header);
}

#ifdef _WIN32
// Under Wine the C heap's realloc moves a block with the system heap's copy, a byte at a time:
// blocks of the C heap are moved here instead, with the C runtime's copy, into kept blocks
// where there are.
constexpr bool MovesHeapBlocks = true;
#else
constexpr bool MovesHeapBlocks = false;
#endif

// The block at the new size, its bytes kept up to the smaller size; null (the block kept) on
// failure.
void* Resize(void* block, size_t size)
{
    BlockHeader* header = HeaderOf(block);
    const unsigned sizeClass = header->sizeClass;
    if (sizeClass == 0 && SmallBlocks::ClassOf(size + sizeof(BlockHeader)) == 0 && !MovesHeapBlocks) {
        if (size > SIZE_MAX - sizeof(BlockHeader))
            return nullptr;
        auto* moved = static_cast<BlockHeader*>(std::realloc(header, size + sizeof(BlockHeader)));
        if (!moved)
            return nullptr;
        moved->capacity = size;
        return moved + 1;
    }
    // A block that still fits its room stays, as a realloc would leave it.
    const size_t room =
        sizeClass ? SmallBlocks::ClassSize(sizeClass) - sizeof(BlockHeader) : size_t(header->capacity);
    if (size <= room && size > room / 2)
        return block;
    void* moved = Allocate(size);
    if (!moved)
        return nullptr;
    std::memcpy(moved, block, size < room ? size : room);
    Release(block);
    return moved;
}

}  // namespace

int AllocMem(size_t size, void** out)
{
    *out = AllocateOrCompact(size);
    return *out != nullptr;
}

int AllocZeroed(size_t size, void** out)
{
    *out = AllocateOrCompact(size);
    if (!*out)
        return 0;
    std::memset(*out, 0, size);
    return 1;
}

int ReallocMem(size_t size, void** inOut)
{
    if (!*inOut)
        return AllocMem(size, inOut);
    void* p = Resize(*inOut, size);
    if (!p) {
        g_kept.GiveBack();
        CompactHeap();
        p = Resize(*inOut, size);
        if (!p)
            return 0;
    }
    *inOut = p;
    return 1;
}

void FreeMem(void** inOut)
{
    if (*inOut) {
        Release(*inOut);
        *inOut = nullptr;
    }
}

#ifndef SMALL_BLOCKS_WATCHED
// The program's new and delete go through the same blocks; a sanitizer keeps its own.
namespace {
void* NewBlock(size_t size)
{
    for (;;) {
        if (void* p = AllocateOrCompact(size))
            return p;
        std::new_handler handler = std::get_new_handler();
        if (!handler)
            throw std::bad_alloc();
        handler();
    }
}
}  // namespace

void* operator new(size_t size) { return NewBlock(size); }
void* operator new[](size_t size) { return NewBlock(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return AllocateOrCompact(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return AllocateOrCompact(size); }
void operator delete(void* block) noexcept { Release(block); }
void operator delete[](void* block) noexcept { Release(block); }
void operator delete(void* block, size_t) noexcept { Release(block); }
void operator delete[](void* block, size_t) noexcept { Release(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { Release(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { Release(block); }
#endif
