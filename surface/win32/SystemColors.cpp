// System colours as the screen really shows them: on 15- and 16-bit screens each colour is
// drawn into a bitmap and read back.
#include "surface/win32/SystemColors.h"

#include "surface/DibHeader.h"

#include <windows.h>

#include <vector>

namespace {

constexpr int kCached = 29;
uint32_t g_colors[kCached];
bool g_filled = false;

void ReadBack(HDC screen)
{
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 100, 8);
    HDC dc = bitmap ? CreateCompatibleDC(screen) : nullptr;
    if (!dc) {
        if (bitmap) DeleteObject(bitmap);
        return;
    }
    HGDIOBJ previous = SelectObject(dc, bitmap);
    for (int i = 0; i < kCached; ++i) SetPixel(dc, i, 0, g_colors[i]);
    SelectObject(dc, previous);
    BITMAPINFOHEADER h{};
    h.biSize = sizeof h;
    h.biWidth = 100;
    h.biHeight = 8;
    h.biPlanes = 1;
    h.biBitCount = 24;
    const int pitch = GetDIBRowBytes(100, 24);
    std::vector<uint8_t> bits(static_cast<size_t>(pitch) * 8);
    if (GetDIBits(dc, bitmap, 0, 8, bits.data(), reinterpret_cast<BITMAPINFO*>(&h), DIB_RGB_COLORS) == 8) {
        // Row 0 is the last row of the bottom-up DIB.
        const uint8_t* row = bits.data() + 7 * pitch;
        for (int i = 0; i < kCached; ++i)
            g_colors[i] = row[3 * i + 2] | (row[3 * i + 1] << 8) | (row[3 * i] << 16);
    }
    DeleteDC(dc);
    DeleteObject(bitmap);
}

void ReadSystemColors()
{
    for (int i = 0; i < kCached; ++i)
        if (i != 25) g_colors[i] = GetSysColor(i);
    g_filled = true;
    HDC screen = GetDC(nullptr);
    if (!screen) return;
    const int bits = GetDeviceCaps(screen, BITSPIXEL) * GetDeviceCaps(screen, PLANES);
    if (bits == 15 || bits == 16) ReadBack(screen);
    ReleaseDC(nullptr, screen);
}

} // namespace

uint32_t GetSystemColor(int index)
{
    if (!g_filled) ReadSystemColors();
    if (index >= 0 && index < kCached) return g_colors[index];
    return GetSysColor(index);
}

void RefreshSystemColors()
{
    if (g_filled) ReadSystemColors();
}
