// The values the DirectDraw presenter computes for its surfaces: the background as a colour
// fill of a surface depth, and the row pitch of a memory-only target.
#pragma once

#include <cstdint>

// The background 0x00BBGGRR as the fill value of a surface of the depth; 8 bits and other
// depths: c unchanged.
inline uint32_t DirectDrawFillValue(uint32_t c, int32_t depth)
{
    const uint32_t r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
    switch (depth) {
    case 15:
        return ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
    case 16:
        return ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
    case 24:
    case 32:
        return (r << 16) | (g << 8) | b;
    default:
        return c;
    }
}

// Bytes per pixel times the width, rounded down to a multiple of 4 after adding 3.
inline int32_t MemoryRowPitch(uint32_t depth, uint32_t width)
{
    return int32_t((((depth + 7) / 8) * width + 3) & ~3u);
}
