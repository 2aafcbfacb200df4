// Heap compaction for builds on the GNU C library (the Windows build has its own).
#if !defined(_WIN32)
#include "core/Memory.h"

#include <malloc.h>

void CompactHeap()
{
    malloc_trim(0);
}
#endif
