// SSE2 row converters for the hottest depth conversions. Each gives exactly the pixels of the
// plain converter of PixelOps.cpp, which stays the reference; used when flag bit 0 is set.
#pragma once

#include <cstdint>

// n pixels from src to dst; both rows are distinct.
void ConvertRow15To16Sse2(const uint8_t* src, uint8_t* dst, int n);
void ConvertRow16To15Sse2(const uint8_t* src, uint8_t* dst, int n);
void ConvertRow32To16Sse2(const uint8_t* src, uint8_t* dst, int n);
// 15-bit colour keys (red in bits 10-14) of n 32-bit pixels; true when some pixel's whole word
// is 0.
bool Keys15From32Sse2(const uint8_t* src, uint16_t* keys, int n);
// Copies n 32-bit pixels with their fourth bytes set to 0. With stream set the target is
// written with non-temporal stores where it is aligned, bypassing the caches.
void CopyClearingFourthBytesSse2(const uint8_t* src, uint8_t* dst, int n, bool stream);
// Transparent copy of n 24-bit pixels: pixels whose three bytes are 0 leave dst as it was.
void TransparentRow24Sse2(const uint8_t* src, uint8_t* dst, int n);
// Rows doubled in width, each of n source pixels written twice into dst (2n pixels), and into
// second as well unless it is null: pixels of 1, 2 or 4 bytes, or 8-bit indices through a
// table that holds each index's colour of 2 or 4 bytes twice over (4 or 8 bytes an entry).
void DoubleRowSse2(const uint8_t* src, uint8_t* dst, uint8_t* second, int n, int bytesPerPixel);
void DoubleIndexedRowSse2(const uint8_t* src, const uint8_t* doubledColors, uint8_t* dst,
                          uint8_t* second, int n, int bytesPerColor);
// n 15-bit (5-5-5) or 16-bit (5-6-5) pixels to 32 bits, each channel shifted to its top bits.
void ConvertRow16BitTo32Sse2(const uint8_t* src, uint8_t* dst, int n, bool green6);
// n pixels of 15, 16 or 24 bits converted to 32 bits as ConvertRow16BitTo32Sse2 and the plain
// converter do, each written twice into dst (2n pixels), and into second unless it is null.
void DoubleRowTo32Sse2(const uint8_t* src, uint8_t* dst, uint8_t* second, int n, int sourceDepth);
