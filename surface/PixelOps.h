// Per-format pixel routines (one PixelOpTable per pixel format) and the format-independent
// row, stretch and palette routines. Callers clip: no routine tests bounds.
#pragma once

#include "surface/SurfaceInfo.h"

#include <cstdint>

struct PaletteEntry;
class cPalette;

// Combine function of the custom copies: (target colour, source colour, parameter) -> colour.
using CombineFunc = uint32_t (*)(uint32_t target, uint32_t source, uint32_t param);

struct PixelOpTable {
    void (*SetPixel)(SurfaceInfo* info, int x, int y, uint32_t color);
    // Colour value of the pixel (8 bits: the raw index).
    uint32_t (*GetPixel)(const SurfaceInfo* info, int x, int y);
    // value: the index for 8 bits, a colour value for deeper formats.
    void (*Fill)(SurfaceInfo* info, int x, int y, int w, int h, uint32_t value);
    void (*TransparentCopy)(SurfaceInfo* t, int tx, int ty, const SurfaceInfo* s, int sx, int sy,
                            int w, int h);
    void (*TransparentEffectCopy)(SurfaceInfo* t, int tx, int ty, const SurfaceInfo* s, int sx,
                                  int sy, int w, int h, int effect, uint32_t param);
    void (*Copy)(SurfaceInfo* t, int tx, int ty, const SurfaceInfo* s, int sx, int sy, int w, int h);
    void (*EffectCopy)(SurfaceInfo* t, int tx, int ty, const SurfaceInfo* s, int sx, int sy, int w,
                       int h, int effect, uint32_t param);
    void (*TransparentCustomCopy)(SurfaceInfo* t, int tx, int ty, const SurfaceInfo* s, int sx,
                                  int sy, int w, int h, CombineFunc f, uint32_t param);
    void (*CustomCopy)(SurfaceInfo* t, int tx, int ty, const SurfaceInfo* s, int sx, int sy, int w,
                       int h, CombineFunc f, uint32_t param);
    void (*MirrorRows)(SurfaceInfo* info, int x, int y, int w, int h);
    // 8 bits: indices; deeper: colour values converted to raw pixels first.
    void (*Replace)(SurfaceInfo* info, int x, int y, int w, int h, uint32_t newValue,
                    uint32_t oldValue);
    // Reads this format, writes the target's format (chosen by the target's format index).
    void (*Convert)(SurfaceInfo* t, int tx, int ty, const SurfaceInfo* s, int sx, int sy, int w,
                    int h);
};

// Table of a format index 0..4.
const PixelOpTable* GetPixelOpTable(int formatIndex);

// Raw pixel value <-> colour value of the deep formats (1..4); ColorToRaw has no non-zero rule.
uint32_t RawToColor(int formatIndex, uint32_t raw);
uint32_t ColorToRaw(int formatIndex, uint32_t color);

// Format-independent routines.
// Every pixel of the rectangle gets the raw value (in the pixel's own width).
void FillRaw(SurfaceInfo* info, int x, int y, int w, int h, uint32_t raw);
// Nearest palette index for colour conversions and effects into an 8-bit surface: the inverse
// table (filled lazily) when the palette has one, else a direct search; 0 without a palette.
uint32_t PaletteIndexOf(cPalette* palette, uint32_t color);
void SpanCopy(int rows, int rowBytes, const uint8_t* src, uint8_t* dst, intptr_t srcStep,
              intptr_t dstStep);
void MoveRect(SurfaceInfo* info, int tx, int ty, int sx, int sy, int w, int h);
void SwapRows(SurfaceInfo* info, int x, int y, int w, int h);
bool IsAllZero(const SurfaceInfo* info);
bool ContentBounds(const SurfaceInfo* info, SurfaceRect* out);
void StretchNearest(SurfaceInfo* t, int tx, int ty, const SurfaceInfo* s, int sx, int sy, int tw,
                    int th, int sw, int sh);
// The same across depths (without smoothing): each source pixel converted as Convert does,
// the stretch picking the same pixels.
void StretchConvertNearest(SurfaceInfo* t, int tx, int ty, const SurfaceInfo* s, int sx, int sy,
                           int tw, int th, int sw, int sh);
// Target pixel (x, y) = table[source pixel (x, y)] over w x h from the top left; the target may
// be the source.
void TranslateBytes(SurfaceInfo* t, const SurfaceInfo* s, int w, int h, const uint8_t* table);
bool BuildTranslation(uint8_t* table, const cPalette* into, const cPalette* from, bool keepZero);
int NearestColor(const PaletteEntry* entries, int count, uint32_t color);
// level: 0 for 386/486, 1 for 586, 2 for later processors.
bool HasMMX(int level);
