// The screen's depth, asked once and kept until a window hears of a change of display mode.
#include "core/AppRunner.h"

#include <windows.h>

#include <atomic>

namespace {

// The kept depth; 0 until the screen is asked again.
std::atomic<int> g_screenDepth{0};

} // namespace

int AskScreenColourDepth()
{
    HDC dc = GetDC(nullptr);
    if (!dc)
        return 0;
    int depth = GetDeviceCaps(dc, BITSPIXEL) * GetDeviceCaps(dc, PLANES);
    if (depth == 16) {
        // A 5-5-5 screen cannot keep green 4.
        const COLORREF first = GetPixel(dc, 0, 0);
        SetPixel(dc, 0, 0, RGB(0, 4, 0));
        if (GetPixel(dc, 0, 0) == 0)
            depth = 15;
        SetPixel(dc, 0, 0, first);
    }
    ReleaseDC(nullptr, dc);
    return depth;
}

int GetScreenColourDepth()
{
    int depth = g_screenDepth.load(std::memory_order_relaxed);
    if (depth == 0) {
        depth = AskScreenColourDepth();
        if (depth == 0)
            return 8; // no context of the screen
        g_screenDepth.store(depth, std::memory_order_relaxed);
    }
    return depth;
}

void ScreenModeChanged() { g_screenDepth.store(0, std::memory_order_relaxed); }
