/*
 * Reaches Windows for the renderers through one constant table of functions, whose address is
 * handed out. Presenting draws the surface first and the text over it, each under a device context
 * of its own that is released before the next is taken.
 */
#include "render/win32/RenderPlatformWin32.h"

#include <windows.h>

#include <mmsystem.h>

#include "core/AppRunner.h"
#include "render/RenderPlatform.h"
#include "surface/Palette.h"
#include "surface/SurfaceRef.h"

namespace {

void EnumDisplaySettingsOfScreen(void (*add)(void*, uint32_t, uint32_t, uint32_t), void* context)
{
    DEVMODEA mode{};
    for (DWORD i = 0;; ++i) {
        // Windows expects the size filled in before the call; the loop ends at the first index it
        // refuses.
        mode.dmSize = sizeof mode;
        if (!EnumDisplaySettingsA(nullptr, i, &mode))
            break;
        add(context, mode.dmPelsWidth, mode.dmPelsHeight, mode.dmBitsPerPel);
    }
}

uint32_t Milliseconds() { return timeGetTime(); }

void Present(void* window, cSurfaceRef& surface, const char* text)
{
    HWND hwnd = static_cast<HWND>(window);
    HDC dc = GetDC(hwnd);
    if (!dc)
        return;
    HPALETTE previous = nullptr;
    if (surface.Depth() == 8)
        if (auto* palette = static_cast<HPALETTE>(cPalette::GetHPalette(surface.GetPalette()))) {
            // At depth 8 the pixels are palette indices, so the palette has to be realized before
            // the blit. Otherwise previous stays null and nothing is put back.
            previous = SelectPalette(dc, palette, FALSE);
            RealizePalette(dc);
        }
    cSurfaceRef screen;
    if (screen.CreateForWindow(dc))
        surface.Blit(&screen, 0, 0, 0, 0, surface.Width(), surface.Height(), 0, 0, 0, 0);
    if (previous)
        SelectPalette(dc, previous, TRUE);
    ReleaseDC(hwnd, dc);
    if (!text)
        return;
    dc = GetDC(hwnd);
    if (!dc)
        return;
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(255, 255, 255));
    TextOutA(dc, 0, 0, text, int(lstrlenA(text)));
    ReleaseDC(hwnd, dc);
}

// The depth is asked anew each time: the renderers ask right after changing the display mode.
const RenderPlatform kWin32 = {AskScreenColourDepth, EnumDisplaySettingsOfScreen, Milliseconds, Present};

}  // namespace

const RenderPlatform* Win32RenderPlatform() { return &kWin32; }
