// Allocation wrappers with one heap compaction and one retry.
#include "core/Memory.h"

#include <cstdlib>

int AllocMem(size_t size, void** out)
{
    void* p = std::malloc(size);
    if (!p) {
        CompactHeap();
        p = std::malloc(size);
    }
    *out = p;
    return p != nullptr;
}

int AllocZeroed(size_t size, void** out)
{
    void* p = std::calloc(1, size);
    if (!p) {
        CompactHeap();
        p = std::calloc(1, size);
    }
    *out = p;
    return p != nullptr;
}

int ReallocMem(size_t size, void** inOut)
{
    void* p = std::realloc(*inOut, size);
    if (!p) {
        CompactHeap();
        p = std::realloc(*inOut, size);
        if (!p)
            return 0;
    }
    *inOut = p;
    return 1;
}

void FreeMem(void** inOut)
{
    if (*inOut) {
        std::free(*inOut);
        *inOut = nullptr;
    }
}
