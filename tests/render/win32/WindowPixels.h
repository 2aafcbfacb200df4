// Reads a window's client pixels back from its device context, for the renderers' Wine tests.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

// The tests that read a window back from the screen move it here first: the other render tests'
// top-most windows stand at the top left of the screen and would cover it in a parallel run.
inline void MoveToScreenReadingPlace(HWND window)
{
    SetWindowPos(window, HWND_TOPMOST, 600, 480, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&m);
}

// The w x h pixels of a device context from (x, y) as 0x00RRGGBB, top row first.
inline std::vector<uint32_t> ReadPixels(HDC dc, int x, int y, int w, int h)
{
    std::vector<uint32_t> out(size_t(w * h), 0xDEADBEEF);
    HDC memory = CreateCompatibleDC(dc);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, w, h);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, w, h, dc, x, y, SRCCOPY);
    SelectObject(memory, old);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    GetDIBits(memory, bitmap, 0, UINT(h), out.data(), &bi, DIB_RGB_COLORS);
    DeleteObject(bitmap);
    DeleteDC(memory);
    for (uint32_t& p : out)
        p &= 0xFFFFFF;
    return out;
}

// The top-left w x h client pixels as 0x00RRGGBB, top row first.
inline std::vector<uint32_t> ReadWindowPixels(HWND window, int w, int h)
{
    HDC dc = GetDC(window);
    std::vector<uint32_t> out = ReadPixels(dc, 0, 0, w, h);
    ReleaseDC(window, dc);
    return out;
}

// The same as the screen shows them: also a window of another process, whatever draws it.
inline std::vector<uint32_t> ReadScreenPixels(HWND window, int w, int h)
{
    POINT origin = {0, 0};
    ClientToScreen(window, &origin);
    HDC screen = GetDC(nullptr);
    std::vector<uint32_t> out = ReadPixels(screen, origin.x, origin.y, w, h);
    ReleaseDC(nullptr, screen);
    return out;
}
