// Locked movable global memory.
#include <windows.h>

#include "core/win32/GlobalMemory.h"

// Hands out locked global memory by address alone; freeing finds the handle again from that
// address, so callers keep no handle.
int GlobalAllocLocked(size_t size, void** out)
{
    *out = nullptr;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    if (!block)
        return 0;
    *out = GlobalLock(block);
    // A block that cannot be locked is freed, so failure leaves nothing allocated.
    if (!*out) {
        GlobalFree(block);
        return 0;
    }
    return 1;
}

void GlobalFreeLocked(void** inOut)
{
    if (!*inOut)
        return;
    HGLOBAL block = GlobalHandle(*inOut);
    if (block) {
        GlobalUnlock(block);
        GlobalFree(block);
    }
    *inOut = nullptr;
}
