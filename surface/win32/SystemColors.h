// The cache of system colours used by window and control drawing.
#pragma once

#include <cstdint>

// Colour value of a system colour index; 0 to 28 from the cache (filled on first use).
uint32_t GetSystemColor(int index);
// Refills the cache when it was filled before (on WM_SYSCOLORCHANGE).
void RefreshSystemColors();
