// The record that describes a surface's pixel memory, shared by the surface classes and the
// per-format pixel routines, and the colour value helpers used around it.
#pragma once

#include <cstdint>

class cPalette;
struct PixelOpTable;

// Colour values are 0x00BBGGRR; 24- and 32-bit pixels hold 0x00RRGGBB.
inline uint32_t ColorR(uint32_t c) { return c & 0xFF; }
inline uint32_t ColorG(uint32_t c) { return (c >> 8) & 0xFF; }
inline uint32_t ColorB(uint32_t c) { return (c >> 16) & 0xFF; }
inline uint32_t MakeColor(uint32_t r, uint32_t g, uint32_t b) { return r | (g << 8) | (b << 16); }
// Exchanges the lowest and the third byte: colour value <-> 24/32-bit pixel layout.
inline uint32_t SwapRB(uint32_t c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }

// Depth to pixel-format index: 0-8 -> 0, 9-15 -> 1, 16 -> 2, 17-24 -> 3, above -> 4.
inline int FormatIndexOfDepth(int depth)
{
    if (depth <= 8) return 0;
    if (depth <= 15) return 1;
    if (depth == 16) return 2;
    if (depth <= 24) return 3;
    return 4;
}

// The fields of a surface from width to the bottom-up flag, in this fixed order.
struct SurfaceInfo {
    int32_t width = 0;
    int32_t height = 0;
    int32_t clipLeft = 0;
    int32_t clipTop = 0;
    int32_t clipRight = 0;  // exclusive
    int32_t clipBottom = 0; // exclusive
    int32_t depth = 0;
    int32_t formatIndex = 0;
    uint32_t flags = 0;           // bit 0: SIMD routines may be used
    cPalette* palette = nullptr;  // counted reference, 8-bit surfaces only
    uint8_t* pixelBlock = nullptr;
    uint8_t* row0 = nullptr;      // first byte of the top row
    int32_t pitch = 0;            // bytes per stored row, positive
    int32_t rowStep = 0;          // +pitch top-down, -pitch bottom-up
    int32_t bytesPerPixel = 0;
    uint32_t bottomUp = 0;

    uint8_t* Row(int y) const { return row0 + static_cast<intptr_t>(y) * rowStep; }
    uint8_t* At(int x, int y) const { return Row(y) + static_cast<intptr_t>(x) * bytesPerPixel; }
};

struct SurfaceRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};
