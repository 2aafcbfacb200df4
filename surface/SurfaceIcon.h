// The arithmetic of turning a surface into an icon and of stretching a picture with its
// proportions kept: the fitted rectangle and the icon's transparency mask.
#pragma once

#include "surface/SurfaceInfo.h"

#include <cstdint>

// Where a w x h picture goes in a W x H icon: unchanged and centred when it fits, else shrunk
// with its proportions kept (each side at least 1) and centred.
SurfaceRect FitIconRect(int w, int h, int W, int H);
// The size a source of sw x sh takes in dw x dh when scaled by the smaller of the two ratios.
void KeepAspectSize(int sw, int sh, int dw, int dh, int* outW, int* outH);
// Bytes per row of a monochrome mask: rows padded to 16 bits.
inline int IconMaskRowBytes(int width) { return (width + 15) / 16 * 2; }
// The AND mask of a bottom-up 24-bit DIB's rows: bit 1 where the pixel is exactly transparent,
// most significant bit first, top row first.
void BuildIconMask(const uint8_t* dibRows, int width, int height, uint32_t transparent,
                   uint8_t* mask);
