// Reads a window's client pixels back from its device context, for the renderers' Wine tests.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

// The top-left w x h client pixels as 0x00RRGGBB, top row first.
inline std::vector<uint32_t> ReadWindowPixels(HWND window, int w, int h)
{
    std::vector<uint32_t> out(size_t(w * h), 0xDEADBEEF);
    HDC dc = GetDC(window);
    HDC memory = CreateCompatibleDC(dc);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, w, h);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, w, h, dc, 0, 0, SRCCOPY);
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
    ReleaseDC(window, dc);
    for (uint32_t& p : out)
        p &= 0xFFFFFF;
    return out;
}
