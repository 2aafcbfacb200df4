// Per-format pixel routines. Loops are written plainly over whole rows so that the compiler can
// vectorise them; pixels are loaded and stored through memcpy (rows need not be aligned).
#include "surface/PixelOps.h"

#include "surface/Palette.h"
#include "surface/PixelOpsAvx2.h"
#include "surface/PixelOpsSse2.h"
#include "surface/PixelOpsSsse3.h"

#include <algorithm>
#include <cstring>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace {

// Raw pixel access by format index.
template <int F> struct Px;
// At 8 bits the raw value is a palette index, not a colour.
template <> struct Px<0> {
    static constexpr int kBytes = 1;
    static uint32_t Load(const uint8_t* p) { return *p; }
    static void Store(uint8_t* p, uint32_t v) { *p = static_cast<uint8_t>(v); }
};
// Stores the low 16 bits in the host's byte order; memcpy lets the pixel lie at an odd address.
template <> struct Px<1> {
    static constexpr int kBytes = 2;
    static uint32_t Load(const uint8_t* p)
    {
        uint16_t v;
        std::memcpy(&v, p, 2);
        return v;
    }
    static void Store(uint8_t* p, uint32_t v)
    {
        const uint16_t w = static_cast<uint16_t>(v);
        std::memcpy(p, &w, 2);
    }
};
// 15 and 16 bits are stored alike and differ only in how ToColor and FromColor split the word.
template <> struct Px<2> : Px<1> {};
// Touches exactly three bytes, so the last pixel of a row can be read and written without reaching
// past it. Blue is the lowest byte.
template <> struct Px<3> {
    static constexpr int kBytes = 3;
    static uint32_t Load(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16); }
    static void Store(uint8_t* p, uint32_t v)
    {
        p[0] = static_cast<uint8_t>(v);
        p[1] = static_cast<uint8_t>(v >> 8);
        p[2] = static_cast<uint8_t>(v >> 16);
    }
};
// The load includes the unused top byte, so code that compares or tests colours has to mask it,
// and a pixel with only that byte set is not 0.
template <> struct Px<4> {
    static constexpr int kBytes = 4;
    static uint32_t Load(const uint8_t* p)
    {
        uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
    static void Store(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }
};

// Raw pixels have blue lowest, colour values red. The 5- and 6-bit fields are shifted up without
// filling the low bits, so a full field of 31 gives 248 and one of 63 gives 252, and FromColor
// gets the same fields back.
template <int F> uint32_t ToColor(uint32_t raw)
{
    if constexpr (F == 1)
        return MakeColor((raw >> 10 & 31) << 3, (raw >> 5 & 31) << 3, (raw & 31) << 3);
    else if constexpr (F == 2)
        return MakeColor((raw >> 11 & 31) << 3, (raw >> 5 & 63) << 2, (raw & 31) << 3);
    else
        return SwapRB(raw & 0xFFFFFF);
}

// Drops the low bits, so a dark colour can turn into 0: RGB(7, 3, 7) does in both 15 and 16 bits.
// Callers that treat 0 as transparent must handle that, as ConvertPixel and ConvertFrom8 do.
template <int F> uint32_t FromColor(uint32_t c)
{
    if constexpr (F == 1)
        return (ColorR(c) >> 3) << 10 | (ColorG(c) >> 3) << 5 | ColorB(c) >> 3;
    else if constexpr (F == 2)
        return (ColorR(c) >> 3) << 11 | (ColorG(c) >> 2) << 5 | ColorB(c) >> 3;
    else
        return SwapRB(c & 0xFFFFFF);
}

uint32_t EntryColor(const cPalette* p, uint32_t index)
{
    // A missing palette reads as black, and the mask keeps the index within the 256 entries.
    return p ? p->entries[index & 0xFF].Color() : 0;
}

// Per-channel arithmetic on three 8-bit channels at bits 0, 8 and 16.
inline uint32_t BlendChannels(uint32_t s, uint32_t t, uint32_t w)
{
    // The weight w counts for t and must not exceed 128, or 128 - w would wrap. With s = 200, t =
    // 100 and w = 32 a channel becomes (200 * 96 + 100 * 32) >> 7 = 175; the result stays within
    // 255, so channels do not spill into each other.
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t a = s >> shift & 0xFF, b = t >> shift & 0xFF;
        out |= ((a * (128 - w) + b * w) >> 7) << shift;
    }
    return out;
}

inline uint32_t AddChannels(uint32_t s, uint32_t t)
{
    uint32_t out = 0;
    // Each channel stops at 255 by itself, so 200 + 100 gives 255 and no carry reaches the next
    // channel.
    for (int shift = 0; shift < 24; shift += 8)
        out |= std::min<uint32_t>(255, (s >> shift & 0xFF) + (t >> shift & 0xFF)) << shift;
    return out;
}

// What an effect needs beyond the two pixels, worked out once per call by MakeEffectContext so
// that the pixel loop does not take the parameter apart again.
struct EffectContext {
    cPalette* palette;  // target palette (8 bits)
    uint32_t weight;    // weight of the target, 0..128
    uint32_t tint;      // tint in the target's pixel terms (8 bits: a colour value)
};

// One pixel step: new target value from source S and target T (raw values).
template <int F, int E> uint32_t EffectPixel(uint32_t s, uint32_t t, const EffectContext& c)
{
    constexpr int effect = E;
    // The bits that effect 2 flips: the whole index or 16-bit word, but only the three colour
    // bytes of a 32-bit pixel, whose top byte passes through from the source.
    constexpr uint32_t kInvert = F == 0 ? 0xFF : F <= 2 ? 0xFFFF : 0xFFFFFF;
    // Effects 2 to 5 and 8 work on the raw bits, so at 8 bits they combine palette indices and not
    // colours.
    if constexpr (E == 2) return s ^ kInvert;
    if constexpr (E == 3) return s ^ t;
    if constexpr (E == 4) return s & t;
    if constexpr (E == 5) return s | t;
    if constexpr (E == 8)
        return ~s & t & (F == 4 ? 0xFFFFFFFF : F == 3 ? 0xFFFFFF : F == 0 ? 0xFF : 0xFFFF);
    if constexpr (F == 0) {
        // Indices cannot be blended, so both are looked up, combined as colours and matched back
        // to the nearest index. The source index is read through the target's palette too.
        const uint32_t sc = EntryColor(c.palette, s);
        // Effect 6 blends towards the tint where the target is still 0, the transparent value, and
        // towards the target's own pixel elsewhere.
        const uint32_t tc = (effect == 6 && t == 0) ? c.tint : EntryColor(c.palette, t);
        const uint32_t r = effect == 9 ? AddChannels(sc, tc) : BlendChannels(sc, tc, c.weight);
        return PaletteIndexOf(c.palette, r);
    } else if constexpr (F <= 2) {
        if constexpr (E == 1 || E == 6) {
            // Blending the fields in place gives the same as blending the expanded channels and
            // truncating back: each field is floor((s (128 - w) + t w) / 128).
            const uint32_t tt = (E == 6 && t == 0) ? c.tint : t;
            // Each field is masked out, weighted at its own position and masked again to drop the
            // fraction. At weight 64, a source red of 31 over a target red of 0 gives 15.5, cut to
            // 15.
            constexpr uint32_t kMasks[3] = {F == 1 ? 0x7C00u : 0xF800u, F == 1 ? 0x03E0u : 0x07E0u, 0x1Fu};
            uint32_t out = 0;
            for (uint32_t m : kMasks) out |= (((s & m) * (128 - c.weight) + (tt & m) * c.weight) >> 7) & m;
            return out;
        }
        // Only effect 9 gets here in 15 and 16 bits; its sums need expanded channels so that they
        // can stop at 255.
        const uint32_t sc = ToColor<F>(s);
        const uint32_t tc = (effect == 6 && t == 0) ? ToColor<F>(c.tint) : ToColor<F>(t);
        return FromColor<F>(effect == 9 ? AddChannels(sc, tc) : BlendChannels(sc, tc, c.weight));
    } else {
        // Three full bytes can be combined in place, since blending and adding treat the channels
        // alike in either order. The result has a top byte of 0 in 32 bits.
        const uint32_t tt = (effect == 6 && t == 0) ? c.tint : t;
        return effect == 9 ? AddChannels(s, tt) : BlendChannels(s, tt, c.weight);
    }
}

template <int F> EffectContext MakeEffectContext(const SurfaceInfo* t, int effect, uint32_t param)
{
    EffectContext c{t->palette, 0, 0};
    if (effect == 1) {
        // Limited to 128, the largest weight for which 128 - weight does not wrap.
        c.weight = std::min<uint32_t>(param, 128);
    } else if (effect == 6) {
        // Effect 6 packs the weight into the top byte and the tint colour below it: 0x40FF0000
        // means weight 64 and a tint of full blue.
        c.weight = std::min<uint32_t>(param >> 24, 128);
        const uint32_t tint = param & 0xFFFFFF;
        // Converted once to the target's pixel form, to stand in for a target pixel directly; at 8
        // bits it stays a colour, because blending happens on colours there.
        c.tint = F == 0 ? tint : FromColor<F>(tint);
    }
    return c;
}

// Source and target share format F. The effect is a template argument, so its choice is settled at
// compile time and the pixel loop has no switch.
template <int F, bool Transparent, int E>
void EffectRows(SurfaceInfo* t, int tx, int ty, const SurfaceInfo* s, int sx, int sy, int w, int h,
                const EffectContext& c)
{
    for (int y = 0; y < h; ++y) {
        const uint8_t* sp = s->At(sx, sy + y);
        uint8_t* tp = t->At(tx, ty + y);
        for (int x = 0; x < w; ++x) {
            const uint32_t sv = Px<F>::Load(sp + x * Px<F>::kBytes);
            const uint32_t tv = Px<F>::Load(tp + x * Px<F>::kBytes);
            const uint32_t r = EffectPixel<F, E>(sv, tv, c);
            // A pixel is stored in either case; a transparent source writes the target's old value
            // back, which keeps the loop free of skipped steps.
            Px<F>::Store(tp + x * Px<F>::kBytes, (Transparent && sv == 0) ? tv : r);
        }
    }
}

// Turns the run-time effect number into a template argument once per call. Numbers without a case
// leave the target untouched.
template <int F, bool Transparent>
void EffectCopyT(SurfaceInfo* t, int tx, int ty, const SurfaceInfo* s, int sx, int sy, int w,
                 int h, int effect, uint32_t param)
{
    const EffectContext c = MakeEffectContext<F>(t, effect, param);
    switch (effect) {
    case 1: EffectRows<F, Transparent, 1>(t, tx, ty, s, sx, sy, w, h, c); break;
    case 2: EffectRows<F, Transparent, 2>(t, tx, ty, s, sx, sy, w, h, c); break;
    case 3: EffectRows<F, Transparent, 3>(t, tx, ty, s, sx, sy, w, h, c); break;
    case 4: EffectRows<F, Transparent, 4>(t, tx, ty, s, sx, sy, w, h, c); break;
    case 5: EffectRows<F, Transparent, 5>(t, tx, ty, s, sx, sy, w, h, c); break;
    case 6: EffectRows<F, Transparent, 6>(t, tx, ty, s, sx, sy, w, h, c); break;
    case 8: EffectRows<F, Transparent, 8>(t, tx, ty, s, sx, sy, w, h, c); break;
    case 9: EffectRows<F, Transparent, 9>(t, tx, ty, s, sx, sy, w, h, c); break;
    default: break;  // 0 is a plain copy; 7 is a GDI raster operation
    }
}

template <int F>
void TransparentCopyT(SurfaceInfo* t, int tx, int ty, const SurfaceInfo* s, int sx, int sy, int w,
                      int h)
{
    void (*fastRow)(const uint8_t*, uint8_t*, int) = nullptr;
    // Bit 0 of the source's flags admits the vector routines; which one is settled once, before
    // the rows.
    if constexpr (F == 3)
        if (s->flags & 1) fastRow = HasSsse3() ? TransparentRow24Ssse3 : TransparentRow24Sse2;
    for (int y = 0; y < h; ++y) {
        // The restrict promise lets the loop be vectorised, and in return the source and target
        // rows must not overlap.
        const uint8_t* __restrict sp = s->At(sx, sy + y);
        uint8_t* __restrict tp = t->At(tx, ty + y);
        if constexpr (F == 3) {
            if (fastRow) {
                fastRow(sp, tp, w);
                continue;
            }
            for (int x = 0; x < w; ++x) {
                // A pixel is transparent only when its three bytes are all 0, so a pure red one
                // with two zero bytes is still drawn in full.
                const bool drawn = (sp[3 * x] | sp[3 * x + 1] | sp[3 * x + 2]) != 0;
                for (int k = 0; k < 3; ++k) tp[3 * x + k] = drawn ? sp[3 * x + k] : tp[3 * x + k];
            }
        } else {
            for (int x = 0; x < w; ++x) {
                const uint32_t sv = Px<F>::Load(sp + x * Px<F>::kBytes);
                const uint32_t tv = Px<F>::Load(tp + x * Px<F>::kBytes);
                // A raw source of 0 keeps the target. At 32 bits the top byte takes part in that
                // test.
                Px<F>::Store(tp + x * Px<F>::kBytes, sv ? sv : tv);
            }
        }
    }
}

void CopyRows(SurfaceInfo* t, int tx, int ty, const SurfaceInfo* s, int sx, int sy, int w, int h)
{
    // Works for any one format shared by both sides, since only the byte count matters; the steps
    // carry each side's own row direction.
    SpanCopy(h, w * s->bytesPerPixel, s->At(sx, sy), t->At(tx, ty), s->rowStep, t->rowStep);
}

// At 8 bits the colour comes from the palette of the surface passed in, so source and target may
// have different palettes as long as each is read through its own.
template <int F> uint32_t PixelColor(const SurfaceInfo* info, uint32_t raw)
{
    if constexpr (F == 0)
        return EntryColor(info->palette, raw);
    else
        return ToColor<F>(raw);
}

template <int F> uint32_t PixelFromColor(const SurfaceInfo* info, uint32_t color)
{
    if constexpr (F == 0)
        return PaletteIndexOf(info->palette, color);
    else
        return FromColor<F>(color);
}

// The callback gets the target's colour first, then the source's, then param, and its answer is
// turned back into a raw pixel of the target.
template <int F, bool Transparent>
void CustomCopyT(SurfaceInfo* t, int tx, int ty, const SurfaceInfo* s, int sx, int sy, int w,
                 int h, CombineFunc f, uint32_t param)
{
    for (int y = 0; y < h; ++y) {
        const uint8_t* sp = s->At(sx, sy + y);
        uint8_t* tp = t->At(tx, ty + y);
        for (int x = 0; x < w; ++x, sp += Px<F>::kBytes, tp += Px<F>::kBytes) {
            const uint32_t sv = Px<F>::Load(sp);
            // Skips before the target is even read, so the callback does not run for transparent
            // pixels.
            if (Transparent && sv == 0) continue;
            const uint32_t r = f(PixelColor<F>(t, Px<F>::Load(tp)), PixelColor<F>(s, sv), param);
            Px<F>::Store(tp, PixelFromColor<F>(t, r));
        }
    }
}

// Takes a colour in each format; at 8 bits it is matched to an index, unlike FillT, which expects
// the index itself.
template <int F> void SetPixelT(SurfaceInfo* info, int x, int y, uint32_t color)
{
    uint8_t* p = info->At(x, y);
    if constexpr (F == 0) {
        *p = static_cast<uint8_t>(cPalette::MatchColor(info->palette, color));
    } else if constexpr (F == 4) {
        // The top byte of a 32-bit pixel is left as it was.
        p[0] = static_cast<uint8_t>(ColorB(color));
        p[1] = static_cast<uint8_t>(ColorG(color));
        p[2] = static_cast<uint8_t>(ColorR(color));
    } else {
        Px<F>::Store(p, FromColor<F>(color));
    }
}

// Answers the index at 8 bits and a colour in the deeper formats, so the result fits FillT and
// ReplaceT but not SetPixelT at 8 bits.
template <int F> uint32_t GetPixelT(const SurfaceInfo* info, int x, int y)
{
    const uint32_t raw = Px<F>::Load(info->At(x, y));
    if constexpr (F == 0)
        return raw;
    else
        return ToColor<F>(raw);
}

// The value is an index at 8 bits and a colour otherwise; it is converted once and FillRaw repeats
// it.
template <int F> void FillT(SurfaceInfo* info, int x, int y, int w, int h, uint32_t value)
{
    FillRaw(info, x, y, w, h, F == 0 ? value & 0xFF : FromColor<F>(value));
}

template <int F> void MirrorT(SurfaceInfo* info, int x, int y, int w, int h)
{
    for (int r = 0; r < h; ++r) {
        uint8_t* row = info->At(x, y + r);
        // Swaps pixel i with pixel w - 1 - i as whole groups of bytes, so the channel order
        // survives. With an odd width the middle pixel stays.
        for (int i = 0; i < w / 2; ++i)
            std::swap_ranges(row + i * Px<F>::kBytes, row + (i + 1) * Px<F>::kBytes,
                             row + (w - 1 - i) * Px<F>::kBytes);
    }
}

template <int F>
void ReplaceT(SurfaceInfo* info, int x, int y, int w, int h, uint32_t newValue, uint32_t oldValue)
{
    // Both values become raw once, so pixels are compared in stored form: in 15 or 16 bits,
    // colours that differ only in dropped low bits count as the same.
    const uint32_t nv = F == 0 ? newValue & 0xFF : FromColor<F>(newValue);
    const uint32_t ov = F == 0 ? oldValue & 0xFF : FromColor<F>(oldValue);
    // At 32 bits the unused top byte is left out of the comparison; a pixel that is replaced gets
    // a top byte of 0.
    constexpr uint32_t kMask = F == 4 ? 0xFFFFFF : 0xFFFFFFFF;
    for (int r = 0; r < h; ++r) {
        uint8_t* p = info->At(x, y + r);
        for (int i = 0; i < w; ++i, p += Px<F>::kBytes)
            if ((Px<F>::Load(p) & kMask) == ov) Px<F>::Store(p, nv);
    }
}

// One source pixel in the target format; 0 stays 0 and a non-zero pixel stays non-zero in 15 or
// 16 bits. An 8-bit source goes through a table built per call instead.
template <int SF, int TF> uint32_t ConvertPixel(uint32_t raw, cPalette* targetPalette)
{
    // Every conversion below gives 0 for 0, so only the non-zero rule needs a test.
    uint32_t v;
    if constexpr (TF == 0) {
        // A raw 0 becomes index 0 without asking the palette, which keeps transparent pixels
        // transparent.
        return raw == 0 ? 0 : PaletteIndexOf(targetPalette, ToColor<SF>(raw));
    } else if constexpr (SF == 1 && TF == 2) {
        // Red and green move up one bit together and blue stays. The new lowest green bit is 0, so
        // white 0x7FFF becomes 0xFFDF.
        v = (raw & 0x7FE0) << 1 | (raw & 0x1F);
    } else if constexpr (SF == 2 && TF == 1) {
        // Red and green move down one bit, which drops the lowest green bit.
        v = (raw >> 1 & 0x7FE0) | (raw & 0x1F);
    } else if constexpr (SF >= 3 && TF >= 3) {
        // The 24- and 32-bit forms order their channels alike, so only the top byte has to go.
        return raw & 0xFFFFFF;
    } else {
        v = FromColor<TF>(ToColor<SF>(raw));
    }
    // Gives 1, the faintest blue, when a visible pixel would vanish: the 16-bit pixel 0x0020 has
    // only the lowest green bit, turns into 0 in 15 bits and is stored as 1.
    if constexpr (TF <= 2) return v | static_cast<uint32_t>(v == 0 && raw != 0);
    return v;
}

// 32-bit pixels into palette indices through the inverse table, keys computed a block at a
// time; the same answers, and the same cells filled, as the plain loop of ConvertRowsT. A word
// of 0 has key 0 and is set to 0 after its block; it never fills a cell.
void ConvertRow32To8Fast(const uint8_t* sp, uint8_t* tp, int w, cPalette* palette)
{
    constexpr int kBlock = 256;
    uint16_t keys[kBlock];
    // The table must already exist. ColorToIndex fills cells of this same table, so later pixels
    // of the row find what an earlier one looked up.
    const uint8_t* inverse = palette->inverse;
    bool (*makeKeys)(const uint8_t*, uint16_t*, int) = HasSsse3() ? Keys15From32Ssse3 : Keys15From32Sse2;
    for (int x0 = 0; x0 < w; x0 += kBlock) {
        const int n = std::min(kBlock, w - x0);
        const uint8_t* src = sp + 4 * x0;
        uint8_t* dst = tp + x0;
        const bool zeros = makeKeys(src, keys, n);
        for (int i = 0; i < n; ++i) {
            uint8_t cell = inverse[keys[i]];
            // A cell of 0 means not yet known, so the slow path runs for it; a raw 0 is left out
            // of that, so it cannot fill the cell of key 0.
            if (!cell) {
                const uint32_t raw = Px<4>::Load(src + 4 * i);
                cell = raw ? static_cast<uint8_t>(cPalette::ColorToIndex(palette, ToColor<4>(raw))) : 0;
            }
            dst[i] = cell;
        }
        // Needed because dark colours share key 0 with black: once RGB(7, 7, 7) has filled that
        // cell, a transparent pixel would read its index, so zero words are set back to 0.
        if (zeros)
            for (int i = 0; i < n; ++i)
                if (Px<4>::Load(src + 4 * i) == 0) dst[i] = 0;
    }
}

template <int SF, int TF>
void ConvertRowsT(SurfaceInfo* t, int tx, int ty, const SurfaceInfo* s, int sx, int sy, int w,
                  int h)
{
    cPalette* palette = t->palette;
    // Taken from the source's flags alone. The vector paths stand before the plain loop and leave
    // it by continue.
    const bool fast = (s->flags & 1) != 0;
    for (int y = 0; y < h; ++y) {
        const uint8_t* __restrict sp = s->At(sx, sy + y);
        uint8_t* __restrict tp = t->At(tx, ty + y);
        if constexpr (SF == 1 && TF == 2) {
            if (fast) {
                ConvertRow15To16Sse2(sp, tp, w);
                continue;
            }
        } else if constexpr (SF == 2 && TF == 1) {
            if (fast) {
                ConvertRow16To15Sse2(sp, tp, w);
                continue;
            }
        } else if constexpr (SF == 4 && TF == 2) {
            if (fast) {
                ConvertRow32To16Sse2(sp, tp, w);
                continue;
            }
        } else if constexpr ((SF == 1 || SF == 2) && TF == 4) {
            if (fast) {
                ConvertRow16BitTo32Sse2(sp, tp, w, SF == 2);
                continue;
            }
        } else if constexpr (SF == 3 && TF == 4) {
            if (fast) {
                // Four bytes read a pixel, the fourth masked off; the last pixel's three alone.
                int x = 0;
                for (; x + 1 < w; ++x) Px<4>::Store(tp + 4 * x, Px<4>::Load(sp + 3 * x) & 0xFFFFFF);
                if (x < w) Px<4>::Store(tp + 4 * x, Px<3>::Load(sp + 3 * x));
                continue;
            }
        }
        if constexpr (TF == 0) {
            // The inverse table first; the search only for cells not yet filled.
            const uint8_t* inverse = palette ? palette->inverse : nullptr;
            // Without an inverse table both table paths are passed over, and the plain loop at the
            // end asks PaletteIndexOf for each pixel.
            if (SF == 4 && fast && inverse) {
                ConvertRow32To8Fast(sp, tp, w, palette);
                continue;
            }
            if (inverse) {
                for (int x = 0; x < w; ++x) {
                    const uint32_t raw = Px<SF>::Load(sp + x * Px<SF>::kBytes);
                    const uint32_t color = ToColor<SF>(raw);
                    const uint8_t cell = inverse[ColorKey15(color)];
                    // The raw value is tested before the cell, since a dark colour with key 0 may
                    // have filled the cell that black shares.
                    tp[x] = raw == 0 ? 0 : cell ? cell : static_cast<uint8_t>(cPalette::ColorToIndex(palette, color));
                }
                continue;
            }
        }
        for (int x = 0; x < w; ++x)
            Px<TF>::Store(tp + x * Px<TF>::kBytes,
                          ConvertPixel<SF, TF>(Px<SF>::Load(sp + x * Px<SF>::kBytes), palette));
    }
}

template <int TF>
void ConvertFrom8(SurfaceInfo* t, int tx, int ty, const SurfaceInfo* s, int sx, int sy, int w,
                  int h)
{
    // Each index is converted once, so a row costs one table read a pixel however large the area
    // is.
    uint32_t table[256];
    for (uint32_t i = 0; i < 256; ++i) {
        const uint32_t v = FromColor<TF>(EntryColor(s->palette, i));
        // Index 0 keeps the value of entry 0. Other indices that would come out as 0 in 15 or 16
        // bits get 1, so that they do not turn transparent.
        table[i] = (v == 0 && i != 0 && TF <= 2) ? 1 : v;
    }
    for (int y = 0; y < h; ++y) {
        const uint8_t* sp = s->At(sx, sy + y);
        uint8_t* tp = t->At(tx, ty + y);
        for (int x = 0; x < w; ++x) Px<TF>::Store(tp + x * Px<TF>::kBytes, table[sp[x]]);
    }
}

// Picks the routine by the target's format. From 8 bits to 8 bits there is no case, so the target
// stays as it is.
template <int SF>
void ConvertT(SurfaceInfo* t, int tx, int ty, const SurfaceInfo* s, int sx, int sy, int w, int h)
{
    if constexpr (SF == 0) {
        switch (t->formatIndex) {
        case 1: ConvertFrom8<1>(t, tx, ty, s, sx, sy, w, h); break;
        case 2: ConvertFrom8<2>(t, tx, ty, s, sx, sy, w, h); break;
        case 3: ConvertFrom8<3>(t, tx, ty, s, sx, sy, w, h); break;
        case 4: ConvertFrom8<4>(t, tx, ty, s, sx, sy, w, h); break;
        default: break;
        }
    } else {
        switch (t->formatIndex) {
        case 0: ConvertRowsT<SF, 0>(t, tx, ty, s, sx, sy, w, h); break;
        case 1: ConvertRowsT<SF, 1>(t, tx, ty, s, sx, sy, w, h); break;
        case 2: ConvertRowsT<SF, 2>(t, tx, ty, s, sx, sy, w, h); break;
        case 3: ConvertRowsT<SF, 3>(t, tx, ty, s, sx, sy, w, h); break;
        case 4: ConvertRowsT<SF, 4>(t, tx, ty, s, sx, sy, w, h); break;
        default: break;
        }
    }
}

// The entries are matched to the table's members by position, so their order must follow
// PixelOpTable; the transparent effect copy stands before the opaque one.
template <int F> constexpr PixelOpTable MakeTable()
{
    return PixelOpTable{SetPixelT<F>,
                        GetPixelT<F>,
                        FillT<F>,
                        TransparentCopyT<F>,
                        EffectCopyT<F, true>,
                        CopyRows,
                        EffectCopyT<F, false>,
                        CustomCopyT<F, true>,
                        CustomCopyT<F, false>,
                        MirrorT<F>,
                        ReplaceT<F>,
                        ConvertT<F>};
}

// In format-index order: 8, 15, 16, 24, 32 bits.
constexpr PixelOpTable kTables[5] = {MakeTable<0>(), MakeTable<1>(), MakeTable<2>(),
                                     MakeTable<3>(), MakeTable<4>()};

// The source column of each of the tw target pixels of a row of sw pixels scaled to tw: runs
// of repeated columns when enlarging, the first column of each group when shrinking.
void BuildColumnMap(int* map, int tw, int sw)
{
    // The number of target pixels per source pixel in 16.16 fixed point, rounded down; 0x10000 is
    // one to one. The 64-bit shift keeps wide targets from overflowing.
    const uint32_t xs = static_cast<uint32_t>((static_cast<uint64_t>(tw) << 16) / sw);
    int written = 0;
    auto put = [&](int i) {
        // Guards the end of the map whatever the sums come to.
        if (written < tw) map[written++] = i;
    };
    // Starts with one full step. Enlarging 2 columns to 3 has xs = 0x18000: column 0 is written
    // once, the half left over makes the next sum 0x20000, and column 1 is written twice, giving
    // 0, 1, 1.
    uint64_t acc = xs;
    if (xs >= 0x10000) {
        for (int i = 0; i < sw && written < tw; ++i) {
            for (uint64_t n = acc >> 16; n > 0 && written < tw; --n) put(i);
            acc = (acc & 0xFFFF) + xs;
        }
        while (written < tw) put(sw - 1);
    } else {
        // Shrinking 4 columns to 2 has xs = 0x8000: the sum reaches 0x10000 at columns 1 and 3,
        // and the groups' first columns 0 and 2 are written. Rounding can leave a group open: 3 to
        // 1 sums only to 65535 at the last column, and the closing loop writes column 0.
        int groupFirst = -1;
        for (int i = 0; i < sw && written < tw; ++i) {
            if (groupFirst < 0) groupFirst = i;
            if (acc < 0x10000) {
                acc += xs;
            } else {
                put(groupFirst);
                groupFirst = -1;
                acc = (acc & 0xFFFF) + xs;
            }
        }
        while (written < tw) put(groupFirst >= 0 ? groupFirst : sw - 1);
    }
}

// Target pixel x takes the B bytes of pixel map[x] of src, in dst and, unless it is null, in
// second.
template <int B> void ScaleRow(uint8_t* dst, uint8_t* second, const uint8_t* src, const int* map, int tw)
{
    // Fills two target rows in one pass over the map, so the source row is read only once for
    // both.
    if (second) {
        for (int x = 0; x < tw; ++x) {
            std::memcpy(dst + x * B, src + map[x] * B, B);
            std::memcpy(second + x * B, src + map[x] * B, B);
        }
        return;
    }
    for (int x = 0; x < tw; ++x) std::memcpy(dst + x * B, src + map[x] * B, B);
}

// Target pixel x takes the B bytes of the colour entry that index map[x] of src names, in dst
// and, unless it is null, in second.
template <int B>
void ScaleIndexedRow(uint8_t* dst, uint8_t* second, const uint8_t* src, const int* map, int tw,
                     const uint8_t* colors)
{
    // As in ScaleRow, but map[x] leads to an index, and the index to its B bytes in colors, which
    // must be packed without gaps.
    if (second) {
        for (int x = 0; x < tw; ++x) {
            std::memcpy(dst + x * B, colors + src[map[x]] * B, B);
            std::memcpy(second + x * B, colors + src[map[x]] * B, B);
        }
        return;
    }
    for (int x = 0; x < tw; ++x) std::memcpy(dst + x * B, colors + src[map[x]] * B, B);
}

// The rows of the stretch: scaleRow(dst, second, r) fills a target row from source row r
// (relative to the source rectangle), and the row below it too when second is not null; a
// source row that covers more target rows is scaled once into its first two and the second
// copied to the others. The source rows are taken in the order of the target's memory, from
// the bottom up in a bottom-up target: rows written at rising addresses go faster.
template <typename ScaleSourceRow>
void StretchRows(SurfaceInfo* t, int tx, int ty, int th, int sh, size_t rowBytes,
                 ScaleSourceRow scaleRow)
{
    // The target rows of each source row used: the first and how many.
    struct Run {
        int source, first, count;
    };
    std::vector<Run> runs;
    // A run makes at least one target row and belongs to one source row, so there are at most
    // min(th, sh) of them.
    runs.reserve(static_cast<size_t>(std::min(th, sh)) + 1);
    int produced = 0;
    // Target rows per source row in 16.16 fixed point. From 2 rows to 3 it is 0x18000, and the
    // runs are row 0 once, then row 1 twice.
    const uint64_t ys = (static_cast<uint64_t>(th) << 16) / sh;
    uint64_t acc = ys;
    for (int r = 0; r < sh && produced < th; ++r) {
        int count = 0;
        // When shrinking, a source row is used once the sum reaches 0x10000, the last row of its
        // group: 4 rows to 2 take rows 1 and 3, whereas BuildColumnMap takes the first column of
        // each group.
        for (; acc >= 0x10000 && produced + count < th; acc -= 0x10000) ++count;
        if (count > 0) runs.push_back({r, produced, count});
        produced += count;
        acc += ys;
    }
    // Rounding can keep the sum just short of a row, as from 3 rows to 1, where it ends at 65535.
    // The last source row then fills the target through the count added next.
    if (runs.empty()) runs.push_back({sh - 1, 0, 0});
    // Rows that the steps leave at the bottom repeat the last row made.
    runs.back().count += th - produced;
    const auto emit = [&](const Run& run) {
        uint8_t* first = t->At(tx, ty + run.first);
        scaleRow(first, run.count >= 2 ? t->At(tx, ty + run.first + 1) : nullptr, run.source);
        // Rows from the third on are copied from the finished row above, so neither scaling nor
        // conversion is repeated for them.
        for (int k = 2; k < run.count; ++k)
            std::memcpy(t->At(tx, ty + run.first + k), t->At(tx, ty + run.first + k - 1), rowBytes);
    };
    if (t->rowStep < 0)
        std::for_each(runs.rbegin(), runs.rend(), emit);
    else
        std::for_each(runs.begin(), runs.end(), emit);
}

// Whether rows of sw pixels doubled to tw take each source pixel once and write it twice with
// the fast routines (for 1, 2 and 4-byte pixels), instead of picking through the column map.
bool DoublesRows(const SurfaceInfo* s, int tw, int sw, int bytesPerPixel)
{
    // The pixel size is that of the rows being doubled, so converting callers pass the target's.
    // Callers build no column map when this holds, so the later tests for the same stretch must
    // give the same answer.
    return (s->flags & 1) && tw == 2 * sw && bytesPerPixel != 3;
}

// The doubled rows of 1, 2 or 4-byte pixels, in the widest vectors the processor has.
void DoubleRow(const uint8_t* src, uint8_t* dst, uint8_t* second, int n, int bytesPerPixel)
{
    if (HasAvx2())
        DoubleRowAvx2(src, dst, second, n, bytesPerPixel);
    else
        DoubleRowSse2(src, dst, second, n, bytesPerPixel);
}

template <int B>
void StretchSameT(SurfaceInfo* t, int tx, int ty, const SurfaceInfo* s, int sx, int sy, int tw,
                  int th, int sw, int sh, const int* map)
{
    // Must agree with the test in StretchNearest: when it holds, map points at an empty vector and
    // is not read.
    const bool doubled = DoublesRows(s, tw, sw, B);
    StretchRows(t, tx, ty, th, sh, static_cast<size_t>(tw) * B, [&](uint8_t* dst, uint8_t* second, int r) {
        if (doubled)
            DoubleRow(s->At(sx, sy + r), dst, second, sw, B);
        else
            ScaleRow<B>(dst, second, s->At(sx, sy + r), map, tw);
    });
}

// An 8-bit source into a deeper target: the 256 colours once in the target's format, then
// each target pixel copied from its index's entry (for doubled rows, from a table of each
// colour twice over).
template <int B>
void StretchIndexedT(SurfaceInfo* t, int tx, int ty, const SurfaceInfo* s, int sx, int sy, int tw,
                     int th, int sw, int sh, const int* map, const uint8_t* colors)
{
    const bool doubled = DoublesRows(s, tw, sw, B);
    // Holds each colour twice in a row, 2 * B bytes per index, so that one lookup gives both
    // pixels of a pair. It is filled only for doubled rows and not read otherwise.
    uint8_t doubledColors[256 * 2 * B];
    if (doubled)
        for (int i = 0; i < 256; ++i) {
            std::memcpy(doubledColors + 2 * B * i, colors + B * i, B);
            std::memcpy(doubledColors + 2 * B * i + B, colors + B * i, B);
        }
    StretchRows(t, tx, ty, th, sh, static_cast<size_t>(tw) * B, [&](uint8_t* dst, uint8_t* second, int r) {
        if (doubled)
            DoubleIndexedRowSse2(s->At(sx, sy + r), doubledColors, dst, second, sw, B);
        else
            ScaleIndexedRow<B>(dst, second, s->At(sx, sy + r), map, tw, colors);
    });
}

// A row of the target's format over the given memory, for conversions into it.
SurfaceInfo RowOfFormat(const SurfaceInfo& format, uint8_t* memory, int width)
{
    // Takes over format, palette and flags and replaces the geometry by one top-down row without
    // padding. The memory stays the caller's and must hold width pixels for as long as the row is
    // used.
    SurfaceInfo row = format;
    row.width = width;
    row.height = 1;
    row.clipLeft = row.clipTop = 0;
    row.clipRight = width;
    row.clipBottom = 1;
    row.pixelBlock = row.row0 = memory;
    row.pitch = row.rowStep = width * format.bytesPerPixel;
    row.bottomUp = 0;
    return row;
}

} // namespace

const PixelOpTable* GetPixelOpTable(int formatIndex)
{
    // Numbers outside 0 to 4 are moved to the nearest valid table, so the answer is never null.
    return &kTables[std::clamp(formatIndex, 0, 4)];
}

// Knows no palette: formats other than 1 and 2 are read as three bytes with blue lowest, so 8-bit
// indices have to be looked up elsewhere.
uint32_t RawToColor(int formatIndex, uint32_t raw)
{
    switch (formatIndex) {
    case 1: return ToColor<1>(raw);
    case 2: return ToColor<2>(raw);
    default: return ToColor<4>(raw);
    }
}

uint32_t ColorToRaw(int formatIndex, uint32_t color)
{
    switch (formatIndex) {
    case 1: return FromColor<1>(color);
    case 2: return FromColor<2>(color);
    default: return FromColor<4>(color);
    }
}

uint32_t PaletteIndexOf(cPalette* palette, uint32_t color)
{
    // Without a palette the answer is index 0. With an inverse table colours are told apart only
    // by their top five bits a component, without one by the full value.
    if (!palette) return 0;
    return palette->inverse ? cPalette::ColorToIndex(palette, color)
                            : cPalette::MatchColor(palette, color);
}

// Takes a value already in the surface's format and does no clipping, so the rectangle must lie
// inside the surface.
void FillRaw(SurfaceInfo* info, int x, int y, int w, int h, uint32_t raw)
{
    for (int r = 0; r < h; ++r) {
        uint8_t* p = info->At(x, y + r);
        switch (info->bytesPerPixel) {
        case 1: std::memset(p, static_cast<int>(raw & 0xFF), w); break;
        case 2:
            for (int i = 0; i < w; ++i) Px<1>::Store(p + 2 * i, raw);
            break;
        case 3:
            for (int i = 0; i < w; ++i) Px<3>::Store(p + 3 * i, raw);
            break;
        default:
            for (int i = 0; i < w; ++i) Px<4>::Store(p + 4 * i, raw);
            break;
        }
    }
}

// The steps are separate from the row length and may be negative, for bottom-up surfaces. Since
// memcpy is used, source and target must not overlap; MoveRect serves moves within one surface.
void SpanCopy(int rows, int rowBytes, const uint8_t* src, uint8_t* dst, intptr_t srcStep,
              intptr_t dstStep)
{
    for (int r = 0; r < rows; ++r, src += srcStep, dst += dstStep) std::memcpy(dst, src, rowBytes);
}

void MoveRect(SurfaceInfo* info, int tx, int ty, int sx, int sy, int w, int h)
{
    const size_t bytes = static_cast<size_t>(w) * info->bytesPerPixel;
    // memmove takes care of the direction within a row; rows go from the far end when the
    // source lies above the target.
    if (sy < ty) {
        // Moving rows 0 to 2 down by one copies row 2 to 3, then 1 to 2, then 0 to 1; the other
        // way round, row 0 would be repeated downwards.
        for (int r = h - 1; r >= 0; --r) std::memmove(info->At(tx, ty + r), info->At(sx, sy + r), bytes);
    } else {
        for (int r = 0; r < h; ++r) std::memmove(info->At(tx, ty + r), info->At(sx, sy + r), bytes);
    }
}

void SwapRows(SurfaceInfo* info, int x, int y, int w, int h)
{
    const size_t bytes = static_cast<size_t>(w) * info->bytesPerPixel;
    // Exchanges rows pairwise from the outside in, which turns the area upside down; with an odd
    // height the middle row stays.
    for (int i = 0; i < h / 2; ++i) {
        uint8_t* a = info->At(x, y + i);
        std::swap_ranges(a, a + bytes, info->At(x, y + h - 1 - i));
    }
}

bool IsAllZero(const SurfaceInfo* info)
{
    // Adding 1 makes 15 bits count as 2 bytes and leaves 8, 16, 24 and 32 bits at 1, 2, 3 and 4.
    // Padding after the last pixel is not looked at.
    const size_t bytes = static_cast<size_t>((info->depth + 1) / 8) * info->width;
    for (int y = 0; y < info->height; ++y) {
        const uint8_t* p = info->Row(y);
        uint8_t any = 0;
        // Gathers the whole row before testing, which keeps the inner loop free of branches; the
        // scan ends after the first row that is not zero.
        for (size_t i = 0; i < bytes; ++i) any |= p[i];
        if (any) return false;
    }
    return true;
}

bool ContentBounds(const SurfaceInfo* info, SurfaceRect* out)
{
    if (info->width <= 0 || info->height <= 0) return false;
    // The bounds start inside out, so the first pixel found sets them all. They are inclusive
    // while searching, and 1 is added to the right and bottom at the end.
    int minX = info->width - 1, minY = info->height - 1, maxX = 0, maxY = 0;
    for (int y = 0; y < info->height; ++y) {
        const uint8_t* p = info->Row(y);
        for (int x = 0; x < info->width; ++x) {
            uint32_t v;
            switch (info->bytesPerPixel) {
            case 1: v = Px<0>::Load(p + x); break;
            case 2: v = Px<1>::Load(p + 2 * x); break;
            case 3: v = Px<3>::Load(p + 3 * x); break;
            default: v = Px<4>::Load(p + 4 * x); break;
            }
            if (!v) continue;
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        }
    }
    *out = SurfaceRect{minX, minY, maxX + 1, maxY + 1};
    // False is answered only for a surface without area, not for one whose pixels are all 0.
    return true;
}

void StretchNearest(SurfaceInfo* t, int tx, int ty, const SurfaceInfo* s, int sx, int sy, int tw,
                    int th, int sw, int sh)
{
    // Also keeps the divisions by sw and sh in the column map and the row steps from meeting 0.
    if (tw <= 0 || th <= 0 || sw <= 0 || sh <= 0) return;
    std::vector<int> map;
    // Doubled rows do not need the map, so it stays empty and its pointer is only passed along.
    // Pixels are copied raw here, so both surfaces must share one format.
    if (!DoublesRows(s, tw, sw, s->bytesPerPixel)) {
        map.resize(static_cast<size_t>(tw));
        BuildColumnMap(map.data(), tw, sw);
    }
    switch (s->bytesPerPixel) {
    case 1: StretchSameT<1>(t, tx, ty, s, sx, sy, tw, th, sw, sh, map.data()); break;
    case 2: StretchSameT<2>(t, tx, ty, s, sx, sy, tw, th, sw, sh, map.data()); break;
    case 3: StretchSameT<3>(t, tx, ty, s, sx, sy, tw, th, sw, sh, map.data()); break;
    default: StretchSameT<4>(t, tx, ty, s, sx, sy, tw, th, sw, sh, map.data()); break;
    }
}

void StretchConvertNearest(SurfaceInfo* t, int tx, int ty, const SurfaceInfo* s, int sx, int sy,
                           int tw, int th, int sw, int sh)
{
    if (tw <= 0 || th <= 0 || sw <= 0 || sh <= 0) return;
    const PixelOpTable* ops = GetPixelOpTable(s->formatIndex);
    const int tb = t->bytesPerPixel;
    std::vector<int> map;
    // Tested with the target's pixel size, because it is converted pixels that get scaled.
    if (!DoublesRows(s, tw, sw, tb)) {
        map.resize(static_cast<size_t>(tw));
        BuildColumnMap(map.data(), tw, sw);
    }
    if (s->formatIndex == 0 && t->formatIndex != 0) {
        // The 256 indices converted as one row give the colour table in the target's format.
        uint8_t indices[256];
        for (int i = 0; i < 256; ++i) indices[i] = static_cast<uint8_t>(i);
        SurfaceInfo ramp = RowOfFormat(*s, indices, 256);
        uint8_t colors[256 * 4];
        SurfaceInfo colorRow = RowOfFormat(*t, colors, 256);
        // Goes through the same conversion as an ordinary copy, so the palette lookup and the rule
        // that keeps dark indices from becoming 0 hold for stretched pictures too.
        ops->Convert(&colorRow, 0, 0, &ramp, 0, 0, 256, 1);
        switch (tb) {
        case 2: StretchIndexedT<2>(t, tx, ty, s, sx, sy, tw, th, sw, sh, map.data(), colors); break;
        case 3: StretchIndexedT<3>(t, tx, ty, s, sx, sy, tw, th, sw, sh, map.data(), colors); break;
        default: StretchIndexedT<4>(t, tx, ty, s, sx, sy, tw, th, sw, sh, map.data(), colors); break;
        }
        return;
    }
    const bool doubled = DoublesRows(s, tw, sw, tb);
    if (doubled && t->formatIndex == 4 && s->formatIndex >= 1 && s->formatIndex <= 3) {
        // Deep pixels into 32 bits: converted and doubled in one step.
        const int depth = s->formatIndex == 1 ? 15 : s->formatIndex == 2 ? 16 : 24;
        // The processor is asked once for the whole picture, not for each row.
        const bool wide = HasAvx2(), shuffle = depth == 24 && HasSsse3();
        StretchRows(t, tx, ty, th, sh, static_cast<size_t>(tw) * 4, [&](uint8_t* dst, uint8_t* second, int r) {
            if (wide)
                DoubleRowTo32Avx2(s->At(sx, sy + r), dst, second, sw, depth);
            else if (shuffle)
                DoubleRow24To32Ssse3(s->At(sx, sy + r), dst, second, sw);
            else
                DoubleRowTo32Sse2(s->At(sx, sy + r), dst, second, sw, depth);
        });
        return;
    }
    // Otherwise each source row used is converted into a row of the target's format first.
    std::vector<uint8_t> converted(static_cast<size_t>(sw) * tb);
    // One row buffer serves the whole stretch: each call overwrites it, and its contents are used
    // up before the next source row is converted.
    SurfaceInfo row = RowOfFormat(*t, converted.data(), sw);
    auto scaleRow = [&](uint8_t* dst, uint8_t* second, int r) {
        // Runs only for source rows that StretchRows picks, so rows skipped in shrinking are not
        // converted, and a repeated row is converted once.
        ops->Convert(&row, 0, 0, s, sx, sy + r, sw, 1);
        if (doubled) {
            DoubleRow(converted.data(), dst, second, sw, tb);
            return;
        }
        switch (tb) {
        case 1: ScaleRow<1>(dst, second, converted.data(), map.data(), tw); break;
        case 2: ScaleRow<2>(dst, second, converted.data(), map.data(), tw); break;
        case 3: ScaleRow<3>(dst, second, converted.data(), map.data(), tw); break;
        default: ScaleRow<4>(dst, second, converted.data(), map.data(), tw); break;
        }
    };
    StretchRows(t, tx, ty, th, sh, static_cast<size_t>(tw) * tb, scaleRow);
}

// Each byte is read before its place is written, so a surface can be translated onto itself.
void TranslateBytes(SurfaceInfo* t, const SurfaceInfo* s, int w, int h, const uint8_t* table)
{
    for (int y = 0; y < h; ++y) {
        const uint8_t* from = s->Row(y);
        uint8_t* to = t->Row(y);
        for (int x = 0; x < w; ++x) to[x] = table[from[x]];
    }
}

// False means that the two palettes hold the same 256 colours: no translation is needed, and the
// table has not been written.
bool BuildTranslation(uint8_t* table, const cPalette* into, const cPalette* from, bool keepZero)
{
    if (into->count == 256 && from->count == 256) {
        bool same = true;
        for (int i = 0; i < 256 && same; ++i)
            same = into->entries[i].Color() == from->entries[i].Color();
        if (same) return false;
    }
    for (int i = 0; i < from->count; ++i) {
        const uint32_t c = from->entries[i].Color();
        // With keepZero the search for the other indices leaves out entry 0, and adding 1 undoes
        // the shifted start, so a visible pixel cannot become 0. Black then finds the darkest of
        // entries 1 and up.
        if (keepZero && i != 0)
            table[i] = static_cast<uint8_t>(1 + NearestColor(into->entries + 1, into->count - 1, c));
        else
            table[i] = static_cast<uint8_t>(NearestColor(into->entries, into->count, c));
    }
    return true;
}

int NearestColor(const PaletteEntry* entries, int count, uint32_t color)
{
    const int r = ColorR(color), g = ColorG(color), b = ColorB(color);
    int first = 0;
    // A full palette reserves index 0 for black: other colours are searched from entry 1, even if
    // entry 0 would match exactly. Shorter lists are searched from their first entry.
    if (count == 256) {
        if ((color & 0xFFFFFF) == 0) return 0;
        first = 1;
    }
    int best = first;
    int bestDistance = 0x7FFFFFFF;
    for (int i = first; i < count; ++i) {
        const int dr = entries[i].red - r;
        int d = dr * dr;
        // The distance is a sum of squares and can only grow, so an entry is dropped as soon as
        // one component exceeds the best: a red difference of 20 makes 400 and ends it against a
        // best of 300.
        if (d > bestDistance) continue;
        const int dg = entries[i].green - g;
        d += dg * dg;
        if (d > bestDistance) continue;
        const int db = entries[i].blue - b;
        d += db * db;
        if (d == 0) return i;
        // Of equally distant entries the last one wins, but an exact match returns at once, so
        // there the first one does.
        if (d <= bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

bool HasMMX(int level)
{
    // Level 0 switches the feature off without asking the processor.
    if (level == 0) return false;
#if defined(__x86_64__) || defined(__i386__)
    unsigned eax, ebx, ecx, edx;
    // __get_cpuid checks that the identification instruction and leaf 1 exist.
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
    // Bit 23 of EDX from leaf 1 reports MMX.
    return (edx >> 23) & 1;
#else
    return false;
#endif
}
