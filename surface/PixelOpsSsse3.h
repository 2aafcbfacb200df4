// SSSE3 row routines, for processors that have the byte shuffle. Each gives exactly the pixels
// of the plain routine of PixelOps.cpp; callers test HasSsse3 first.
#pragma once

#include <cstdint>

bool HasSsse3();
// Transparent copy of n 24-bit pixels: pixels whose three bytes are 0 leave dst as it was.
void TransparentRow24Ssse3(const uint8_t* src, uint8_t* dst, int n);
// 15-bit colour keys of n 32-bit pixels; true when some pixel's whole word is 0.
bool Keys15From32Ssse3(const uint8_t* src, uint16_t* keys, int n);
// n 24-bit pixels to 32 bits (the fourth byte 0), each written twice into dst (2n pixels), and
// into second unless it is null.
void DoubleRow24To32Ssse3(const uint8_t* src, uint8_t* dst, uint8_t* second, int n);
