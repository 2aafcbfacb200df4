// The rectangle of the whole desktop and the counted start of the memory diagnostics.
#pragma once

#include "core/Rect.h"

// The virtual screen where there is one, else the screen (0, 0, last column, last row).
void GetDesktopRect(Rect* out);

// The first start loads the process-memory query library; the last stop frees it. Later
// starts only count. Both return 1.
int StartMemoryDiagnostics();
int StopMemoryDiagnostics();
