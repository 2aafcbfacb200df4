// Heap compaction: the C runtime's heap-minimise operation.
#include "core/Memory.h"

#include <malloc.h>

void CompactHeap()
{
    _heapmin();
}
