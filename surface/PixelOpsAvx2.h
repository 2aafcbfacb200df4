// AVX2 doubling row routines, for processors that have the 32-byte integer vectors. Each gives
// exactly the pixels of the SSE2 routine of the same name and of the plain stretch; callers
// test HasAvx2 first.
#pragma once

#include <cstdint>

// Whether the processor and the system have AVX2 (the system saving the 32-byte registers).
bool HasAvx2();
// Rows doubled in width as DoubleRowSse2 does: n pixels of 1, 2 or 4 bytes each written twice
// into dst, and into second as well unless it is null.
void DoubleRowAvx2(const uint8_t* src, uint8_t* dst, uint8_t* second, int n, int bytesPerPixel);
// n pixels of 15, 16 or 24 bits converted to 32 bits as DoubleRowTo32Sse2 does, each written
// twice into dst, and into second unless it is null.
void DoubleRowTo32Avx2(const uint8_t* src, uint8_t* dst, uint8_t* second, int n, int sourceDepth);
