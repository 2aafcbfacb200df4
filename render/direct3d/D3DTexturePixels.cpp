/*
 * Turns a source image into the pixels of a texture surface. The source depth picks the path, and
 * for 15, 16 and 32 bits the format's alpha decides whether the rows are only copied or have alpha
 * worked in. Where alpha is written, the colour key is first brought to the layout of the source
 * pixels, so matching is a plain compare. Nothing is kept between calls.
 */
#include "render/direct3d/D3DTexturePixels.h"

#include <cstddef>
#include <cstring>

uint16_t KeyTo555(uint32_t key)
{
    // Red sits in the key's low byte but in the pixel's top bits, so the order is reversed: key
    // 0x00FF8000 has green 16 and blue 31 after the shifts, giving 0x021F.
    const uint32_t r = key & 0xFF, g = (key >> 8) & 0xFF, b = (key >> 16) & 0xFF;
    return uint16_t(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
}

uint16_t KeyTo565(uint32_t key)
{
    // Green keeps six bits here, so the same key 0x00FF8000 gives green 32 and the pixel 0x041F.
    const uint32_t r = key & 0xFF, g = (key >> 8) & 0xFF, b = (key >> 16) & 0xFF;
    return uint16_t(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

namespace {

// Built byte by byte, low byte first, so the result depends on neither the pointer's alignment nor
// the host's byte order.
inline uint16_t Load16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline void Store16(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

uint8_t AlphaAt(const LD3DPixelSource& s, uint32_t x, uint32_t y)
{
    if (!s.alpha)
        return s.opacity;
    // A pitch of zero or less means the plane's rows are packed at the image width.
    const int32_t pitch = s.alphaPitch > 0 ? s.alphaPitch : int32_t(s.width);
    return s.alpha[size_t(y) * size_t(pitch) + x];
}

// 5-5-5 or 5-6-5 to 4-4-4-4 (alpha in the top four bits), key-coloured pixels alpha 0 when keyed.
void To4444(const LD3DPixelSource& s, bool from565, uint8_t* dst, int32_t dstPitch)
{
    const uint16_t key = from565 ? KeyTo565(s.key) : KeyTo555(s.key);
    for (uint32_t y = 0; y < s.height; ++y) {
        const uint8_t* in = s.pixels + ptrdiff_t(y) * s.pitch;
        uint8_t* out = dst + ptrdiff_t(y) * dstPitch;
        for (uint32_t x = 0; x < s.width; ++x) {
            const uint16_t p = Load16(in + 2 * x);
            uint32_t r, g, b;
            if (from565) {
                // Each channel keeps its top four bits: 0xF800 (full red) with alpha 0x80 becomes
                // 0x8F00.
                r = (p >> 12) & 0xF;
                g = (p >> 7) & 0xF;
                b = (p >> 1) & 0xF;
            } else {
                r = (p >> 11) & 0xF;
                g = (p >> 6) & 0xF;
                b = (p >> 1) & 0xF;
            }
            // The key is compared with the unreduced pixel, so a near colour that shrinks to the
            // same four bits keeps its alpha.
            const uint32_t a = (s.keyOn && p == key) ? 0u : uint32_t(AlphaAt(s, x, y) >> 4);
            Store16(out + 2 * x, (a << 12) | (r << 8) | (g << 4) | b);
        }
    }
}

void To1555(const LD3DPixelSource& s, uint8_t* dst, int32_t dstPitch)
{
    const uint16_t key = KeyTo555(s.key);
    for (uint32_t y = 0; y < s.height; ++y) {
        const uint8_t* in = s.pixels + ptrdiff_t(y) * s.pitch;
        uint8_t* out = dst + ptrdiff_t(y) * dstPitch;
        for (uint32_t x = 0; x < s.width; ++x) {
            // The top bit is dropped before the compare so that it cannot hide a match. With key
            // 0x7C1F that pixel stays 0x7C1F, while 0x1234 becomes 0x9234.
            const uint16_t p = uint16_t(Load16(in + 2 * x) & 0x7FFF);
            Store16(out + 2 * x, (s.keyOn && p == key) ? p : uint32_t(p | 0x8000));
        }
    }
}

void CopyRows(const LD3DPixelSource& s, uint32_t bytesPerPixel, uint8_t* dst, int32_t dstPitch)
{
    // Only the pixels' own bytes are copied; padding up to either pitch is left alone.
    const size_t row = size_t(s.width) * bytesPerPixel;
    for (uint32_t y = 0; y < s.height; ++y)
        std::memcpy(dst + ptrdiff_t(y) * dstPitch, s.pixels + ptrdiff_t(y) * s.pitch, row);
}

void SetAlpha8888(const LD3DPixelSource& s, uint8_t* dst, int32_t dstPitch)
{
    // The colours are read back from dst as blue, green, red, so the rows must have been copied
    // there first.
    const uint8_t kb = uint8_t(s.key >> 16), kg = uint8_t(s.key >> 8), kr = uint8_t(s.key);
    for (uint32_t y = 0; y < s.height; ++y) {
        uint8_t* p = dst + ptrdiff_t(y) * dstPitch;
        for (uint32_t x = 0; x < s.width; ++x, p += 4)
            p[3] = (s.keyOn && p[0] == kb && p[1] == kg && p[2] == kr) ? 0 : AlphaAt(s, x, y);
    }
}

}  // namespace

bool WriteTexturePixels(const LD3DPixelSource& s, uint32_t alphaMask, bool formatAlpha, uint8_t* dst, int32_t dstPitch)
{
    // False, here or for an unknown depth, means dst was not touched.
    if (!s.pixels || !dst)
        return false;
    switch (s.depth) {
    case 8:
        CopyRows(s, 1, dst, dstPitch);
        return true;
    case 15:
        if (alphaMask == 0x8000)
            To1555(s, dst, dstPitch);
        else if (alphaMask == 0xF000)
            To4444(s, false, dst, dstPitch);
        else
            CopyRows(s, 2, dst, dstPitch);
        return true;
    case 16:
        if (alphaMask == 0xF000)
            To4444(s, true, dst, dstPitch);
        else
            CopyRows(s, 2, dst, dstPitch);
        return true;
    case 24:
        CopyRows(s, 3, dst, dstPitch);
        return true;
    case 32:
        CopyRows(s, 4, dst, dstPitch);
        if (formatAlpha)
            SetAlpha8888(s, dst, dstPitch);
        return true;
    default:
        return false;
    }
}
