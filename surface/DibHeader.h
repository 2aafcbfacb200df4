// The Windows BITMAPINFOHEADER as a portable record, and the row size of a DIB.
#pragma once

#include <cstdint>

struct BitmapInfoHeader {
    uint32_t biSize;
    int32_t biWidth;
    int32_t biHeight;  // positive: rows stored bottom-up
    uint16_t biPlanes;
    uint16_t biBitCount;
    uint32_t biCompression;
    uint32_t biSizeImage;
    int32_t biXPelsPerMeter;
    int32_t biYPelsPerMeter;
    uint32_t biClrUsed;
    uint32_t biClrImportant;
};
static_assert(sizeof(BitmapInfoHeader) == 40, "BITMAPINFOHEADER layout");

enum : uint32_t { kBiRgb = 0, kBiBitfields = 3 };

// Bytes per DIB row: bits x width rounded up to 32 bits.
inline int GetDIBRowBytes(int width, int bitCount)
{
    return static_cast<int>(((static_cast<int64_t>(width) * bitCount + 31) & ~int64_t{31}) / 8);
}

// Bytes of the header with its colour table (up to 8 bits) or its three masks (16 bits).
int GetDIBHeaderSize(int depth);
// Header part plus the rows of a width x height DIB of depth (15 counted as 16).
int GetPackedDIBBytes(int width, int height, int depth);
