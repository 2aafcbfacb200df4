// Stretching one device context's picture onto another through a device-independent bitmap:
// printing a window and capturing the screen.
#pragma once

#include <windows.h>

// 1 on success, else 0. pump: dispatch the thread's waiting messages first; keepAspect: scale
// by the smaller of the two ratios instead of filling the destination size.
int StretchDCViaDIB(HDC source, HDC dest, int sx, int sy, int dx, int dy, int sw, int sh, int dw,
                    int dh, int pump, int keepAspect);
