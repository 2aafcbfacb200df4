// Allocation wrappers with one heap compaction and one retry, and the global operator new.
// Every block starts with a header of one granule that names its small-block class (0: a block
// of the C heap), so that a release needs no size.
#include "core/Memory.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/SmallBlocks.h"

namespace {

struct alignas(SmallBlocks::Granule) BlockHeader {
    uint32_t sizeClass;
};
static_assert(sizeof(BlockHeader) == SmallBlocks::Granule, "blocks keep the granule's alignment");

BlockHeader* HeaderOf(void* block) { return static_cast<BlockHeader*>(block) - 1; }

void* Allocate(size_t size)
{
    if (size > SIZE_MAX - sizeof(BlockHeader))
        return nullptr;
    const unsigned sizeClass = SmallBlocks::ClassOf(size + sizeof(BlockHeader));
    void* base = sizeClass ? SmallBlocks::Take(sizeClass) : std::malloc(size + sizeof(BlockHeader));
    if (!base)
        return nullptr;
    auto* header = static_cast<BlockHeader*>(base);
    header->sizeClass = sizeClass;
    return header + 1;
}

// With one heap compaction and one more try.
void* AllocateOrCompact(size_t size)
{
    void* p = Allocate(size);
    if (!p) {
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
    else
        std::free(header);
}

// The block at the new size, its bytes kept up to the smaller size; null (the block kept) on
// failure.
void* Resize(void* block, size_t size)
{
    BlockHeader* header = HeaderOf(block);
    const unsigned sizeClass = header->sizeClass;
    if (sizeClass == 0 && SmallBlocks::ClassOf(size + sizeof(BlockHeader)) == 0) {
        if (size > SIZE_MAX - sizeof(BlockHeader))
            return nullptr;
        auto* moved = static_cast<BlockHeader*>(std::realloc(header, size + sizeof(BlockHeader)));
        return moved ? moved + 1 : nullptr;
    }
    // A small block that still fits its class stays, as a realloc would leave it.
    const size_t room = SmallBlocks::ClassSize(sizeClass) - sizeof(BlockHeader);
    if (sizeClass && size <= room && size > room / 2)
        return block;
    void* moved = Allocate(size);
    if (!moved)
        return nullptr;
    std::memcpy(moved, block, size < room || sizeClass == 0 ? size : room);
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
