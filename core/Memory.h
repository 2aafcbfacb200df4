// Allocation wrappers that every subsystem allocates through. On failure they compact the C
// heap once and try once more; results are 1 on success and 0 on failure.
#pragma once

#include <cstddef>

int AllocMem(size_t size, void** out);
int AllocZeroed(size_t size, void** out);
// On failure the pointer keeps the old block, which stays valid.
int ReallocMem(size_t size, void** inOut);
// Frees a non-null block and clears the pointer.
void FreeMem(void** inOut);

// Returns the heap's free pages to the system; the only low-memory measure taken.
void CompactHeap();

// Typed forms, so that callers need not cast their pointers.
template <class T>
int AllocMem(size_t size, T** out)
{
    void* p = nullptr;
    int ok = AllocMem(size, &p);
    *out = static_cast<T*>(p);
    return ok;
}

template <class T>
int AllocZeroed(size_t size, T** out)
{
    void* p = nullptr;
    int ok = AllocZeroed(size, &p);
    *out = static_cast<T*>(p);
    return ok;
}

template <class T>
int ReallocMem(size_t size, T** inOut)
{
    void* p = *inOut;
    int ok = ReallocMem(size, &p);
    *inOut = static_cast<T*>(p);
    return ok;
}

template <class T>
void FreeMem(T** inOut)
{
    void* p = const_cast<void*>(static_cast<const void*>(*inOut));
    FreeMem(&p);
    *inOut = nullptr;
}
