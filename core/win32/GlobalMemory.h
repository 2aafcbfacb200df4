// Movable, zero-initialised global memory held locked, for clipboard and DIB data.
#pragma once

#include <cstddef>

// 1 with the locked address in out, 0 with null.
int GlobalAllocLocked(size_t size, void** out);
// Unlocks and frees the block of a locked address (nothing for null) and clears the pointer.
void GlobalFreeLocked(void** inOut);
