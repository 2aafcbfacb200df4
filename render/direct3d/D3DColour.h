// The colour arithmetic of the Direct3D renderer's vertices: a material colour mixed with a
// vertex or face colour by intensity (the distance of the intensity from 128 weighs the vertex)
// or by modulation of the channels, and the average of a triangle's colours.
#pragma once

#include <cstdint>

// Colours here are 0xAARRGGBB.
inline uint32_t D3DArgb(uint32_t a, uint32_t r, uint32_t g, uint32_t b)
{
    return (a << 24) | ((r & 0xFF) << 16) | ((g & 0xFF) << 8) | (b & 0xFF);
}

// Each channel (vertex x d + material x (128 - d)) >> 7 with d = |i - 128|; alpha 0xFF.
inline uint32_t D3DIntensityBlend(uint32_t r, uint32_t g, uint32_t b, uint32_t intensity, uint32_t mr, uint32_t mg,
                                  uint32_t mb)
{
    const int32_t i = int32_t(intensity & 0xFF);
    const int32_t d = i < 128 ? 128 - i : i - 128;
    const int32_t k = 128 - d;
    auto mix = [d, k](uint32_t v, uint32_t m) { return uint32_t((int32_t(v) * d + int32_t(m) * k) >> 7); };
    return D3DArgb(0xFF, mix(r, mr), mix(g, mg), mix(b, mb));
}

// Each channel vertex x material >> 8; alpha 0xFF.
inline uint32_t D3DModulate(uint32_t r, uint32_t g, uint32_t b, uint32_t mr, uint32_t mg, uint32_t mb)
{
    return D3DArgb(0xFF, (r * mr) >> 8, (g * mg) >> 8, (b * mb) >> 8);
}

// The channels of three colours averaged (rounded down); alpha 0xFF.
inline uint32_t D3DAverage3(uint32_t c0, uint32_t c1, uint32_t c2)
{
    auto ch = [&](int shift) { return (((c0 >> shift) & 0xFF) + ((c1 >> shift) & 0xFF) + ((c2 >> shift) & 0xFF)) / 3; };
    return D3DArgb(0xFF, ch(16), ch(8), ch(0));
}
