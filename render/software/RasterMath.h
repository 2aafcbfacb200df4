// Conversions and pixel formats shared by the software renderer's set-ups and fillers. Every
// float-to-integer conversion here is defined for NaN and out-of-range values, so that a
// polygon with absurd coordinates draws something bounded instead of undefined behaviour.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace raster {

// Depth values and screen coordinates stay within this bound, so that their differences and
// 16.16 forms fit the arithmetic of the set-ups.
inline constexpr int32_t kCoordLimit = (1 << 30) - 1;
inline constexpr float kDepthScale = 8388608.0f;

// Truncation toward zero; NaN gives 0, out-of-range values the bound.
inline int32_t TruncToInt(float f)
{
    if (f >= float(kCoordLimit))
        return kCoordLimit;
    if (f <= -float(kCoordLimit))
        return -kCoordLimit;
    return f == f ? int32_t(f) : 0;
}

// Round half to even; NaN gives the lower bound (nothing drawn), out-of-range values the bound.
// The conversion itself is one instruction: on the x86-64 baseline the C runtime's nearbyint
// is a call, and in mingw-w64's runtime an x87 one.
inline int32_t RoundToInt(float f)
{
    if (f >= float(kCoordLimit))
        return kCoordLimit;
    if (!(f > -float(kCoordLimit)))
        return -kCoordLimit;
#if defined(__SSE2__)
    return _mm_cvtss_si32(_mm_set_ss(f));
#else
    return int32_t(std::nearbyint(f));
#endif
}

// Round to nearest even for the per-pixel texel lookup: one instruction; NaN and out-of-range
// values give INT32_MIN, which the wrapping masks and the inside clamps keep in the texture.
inline int32_t TexelIndex(float f)
{
#if defined(__SSE2__)
    return _mm_cvtss_si32(_mm_set_ss(f));
#else
    if (!(f > -2147483520.0f && f < 2147483520.0f))
        return INT32_MIN;
    return int32_t(std::nearbyint(f));
#endif
}

inline int32_t DepthValue(float rhw) { return TruncToInt(rhw * kDepthScale); }

// Toward zero, for the wrapped texel lookup: a texel then covers [i, i + 1) as under the
// other renderers, so that a coordinate just short of the texture's right or bottom edge
// reads the last texel rather than wrapping to the first, and one just below 0 (which the
// interpolation can give at a left or top edge) reads texel 0. One instruction; NaN and
// out-of-range values give INT32_MIN, which the masks keep in the texture.
inline int32_t WrappedTexelIndex(float f)
{
#if defined(__SSE2__)
    return _mm_cvttss_si32(_mm_set_ss(f));
#else
    if (!(f > -2147483520.0f && f < 2147483520.0f))
        return INT32_MIN;
    return int32_t(f);
#endif
}

// A value of 0 .. limit, the ends for anything outside (INT32_MIN included).
inline int32_t ClampIndex(int32_t v, int32_t limit) { return v < 0 ? 0 : v > limit ? limit : v; }

inline uint16_t Load16(const uint8_t* p)
{
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
inline void Store16(uint8_t* p, uint16_t v) { std::memcpy(p, &v, 2); }
inline uint32_t Load32(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
inline void Store32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

// Pixel formats of the target: channels widened to 8 bits and packed back by their top bits.
struct Format32 {
    static constexpr int kBytes = 4;
    static void Load(const uint8_t* p, uint32_t& r, uint32_t& g, uint32_t& b) { b = p[0], g = p[1], r = p[2]; }
    static void Store(uint8_t* p, uint32_t r, uint32_t g, uint32_t b)
    {
        p[0] = uint8_t(b);
        p[1] = uint8_t(g);
        p[2] = uint8_t(r);
    }
    static uint32_t Key(uint32_t bgr) { return ((bgr & 0xFF) << 16) | (bgr & 0xFF00) | ((bgr >> 16) & 0xFF); }
    static bool IsKey(const uint8_t* t, uint32_t key) { return (Load32(t) & 0xFFFFFF) == key; }
};

struct Format24 {
    static constexpr int kBytes = 3;
    static void Load(const uint8_t* p, uint32_t& r, uint32_t& g, uint32_t& b) { b = p[0], g = p[1], r = p[2]; }
    static void Store(uint8_t* p, uint32_t r, uint32_t g, uint32_t b)
    {
        p[0] = uint8_t(b);
        p[1] = uint8_t(g);
        p[2] = uint8_t(r);
    }
    static uint32_t Key(uint32_t bgr) { return Format32::Key(bgr); }
    static bool IsKey(const uint8_t* t, uint32_t key)
    {
        return t[0] == (key & 0xFF) && t[1] == ((key >> 8) & 0xFF) && t[2] == (key >> 16);
    }
};

struct Format16 {
    static constexpr int kBytes = 2;
    static void Widen(uint32_t p, uint32_t& r, uint32_t& g, uint32_t& b)
    {
        r = (p >> 8) & 0xF8, g = (p >> 3) & 0xFC, b = (p << 3) & 0xF8;
    }
    static uint16_t Pack(uint32_t r, uint32_t g, uint32_t b)
    {
        return uint16_t(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
    }
    static void Load(const uint8_t* p, uint32_t& r, uint32_t& g, uint32_t& b) { Widen(Load16(p), r, g, b); }
    static void Store(uint8_t* p, uint32_t r, uint32_t g, uint32_t b) { Store16(p, Pack(r, g, b)); }
    static uint32_t Key(uint32_t c) { return ((c & 0xF8) << 8) | ((c >> 5) & 0x7E0) | ((c >> 19) & 0x1F); }
    static bool IsKey(const uint8_t* t, uint32_t key) { return Load16(t) == key; }
};

struct Format15 {
    static constexpr int kBytes = 2;
    static void Widen(uint32_t p, uint32_t& r, uint32_t& g, uint32_t& b)
    {
        r = (p >> 7) & 0xF8, g = (p >> 2) & 0xF8, b = (p << 3) & 0xF8;
    }
    static uint16_t Pack(uint32_t r, uint32_t g, uint32_t b)
    {
        return uint16_t(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
    }
    static void Load(const uint8_t* p, uint32_t& r, uint32_t& g, uint32_t& b) { Widen(Load16(p), r, g, b); }
    static void Store(uint8_t* p, uint32_t r, uint32_t g, uint32_t b) { Store16(p, Pack(r, g, b)); }
    static uint32_t Key(uint32_t c) { return ((c & 0xF8) << 7) | ((c >> 6) & 0x3E0) | ((c >> 19) & 0x1F); }
    static bool IsKey(const uint8_t* t, uint32_t key) { return Load16(t) == key; }
};

struct Format8 {
    static constexpr int kBytes = 1;
    static bool IsKey(const uint8_t* t, uint32_t key) { return *t == key; }
};

// A material colour 0x00BBGGRR as a pixel of the depth (8 bits: not used, the palette index is).
inline uint32_t PackColour(int depth, uint32_t r, uint32_t g, uint32_t b)
{
    switch (depth) {
    case 16: return Format16::Pack(r & 0xFF, g & 0xFF, b & 0xFF);
    case 15: return Format15::Pack(r & 0xFF, g & 0xFF, b & 0xFF);
    default: return (b & 0xFF) | ((g & 0xFF) << 8) | ((r & 0xFF) << 16);
    }
}

// Copies one pixel of the format's size.
template <int Bytes>
inline void CopyPixel(uint8_t* d, const uint8_t* s)
{
    std::memcpy(d, s, Bytes);
}

template <int Bytes>
inline void PutPixel(uint8_t* p, uint32_t v)
{
    if constexpr (Bytes == 4)
        Store32(p, v);
    else if constexpr (Bytes == 3) {
        p[0] = uint8_t(v);
        p[1] = uint8_t(v >> 8);
        p[2] = uint8_t(v >> 16);
    } else if constexpr (Bytes == 2)
        Store16(p, uint16_t(v));
    else
        *p = uint8_t(v);
}

// Bytes of a pixel of the depth, and the format that widens and packs its channels.
template <int Depth> struct DepthTraits;
template <> struct DepthTraits<32> { using F = Format32; static constexpr int kBytes = 4; };
template <> struct DepthTraits<24> { using F = Format24; static constexpr int kBytes = 3; };
template <> struct DepthTraits<16> { using F = Format16; static constexpr int kBytes = 2; };
template <> struct DepthTraits<15> { using F = Format15; static constexpr int kBytes = 2; };
template <> struct DepthTraits<8> { using F = Format8; static constexpr int kBytes = 1; };

}  // namespace raster
