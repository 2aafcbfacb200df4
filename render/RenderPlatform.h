// What the renderers need of the platform: the desktop's depth, the display settings of the
// screen and a millisecond clock. The Win32 side installs its own; tests install fakes.
#pragma once

#include <cstdint>

class cSurfaceRef;

struct RenderPlatform {
    // Colour planes times bits per pixel of the screen; a 16-bit screen that drops green 4 is
    // 15; 0 when the screen's device context cannot be had.
    int32_t (*desktopDepth)();
    // Calls add for every display setting of the screen.
    void (*enumDisplaySettings)(void (*add)(void* context, uint32_t width, uint32_t height, uint32_t bits),
                                void* context);
    uint32_t (*milliseconds)();
    // Copies the surface into the window's client area at (0, 0), with the surface's palette
    // at 8 bits, then draws the text (when not null) in white at the top left.
    void (*present)(void* window, cSurfaceRef& surface, const char* text);
};

// Installs the platform (null: the portable one, a 16-bit desktop without display settings
// and a clock that stands still). The table must outlive its use.
void SetRenderPlatform(const RenderPlatform* platform);
const RenderPlatform& GetRenderPlatform();
