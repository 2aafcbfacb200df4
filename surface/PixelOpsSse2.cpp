// SSE2 row converters; the tail of a row (fewer than 8 or 4 pixels) is converted one by one
// with the same rules.
#include "surface/PixelOpsSse2.h"

#include "surface/TargetRows.h"

#include <cstring>

#include <emmintrin.h>

namespace {

// Converts, copies and doubles rows of pixels, taking each row in vector blocks and then finishing
// what is left pixel by pixel. The index x runs on from the block loop into the tail loop, so the
// two must agree on every pixel value. A word of 0 has a meaning of its own in several routines:
// the converters to 15 and 16 bits keep other sources from becoming 0, the key routine reports it,
// and the 24-bit copy skips black pixels. The doubling routines are written once as a generic
// lambda, which WithTargetRows calls with an object that stores into the target rows.
inline uint16_t Load16(const uint8_t* p)
{
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

inline void Store16(uint8_t* p, uint32_t v)
{
    const uint16_t w = static_cast<uint16_t>(v);
    std::memcpy(p, &w, 2);
}

// A non-zero source whose conversion is 0 is stored as 1.
inline __m128i KeepNonZero16(__m128i v, __m128i raw)
{
    const __m128i zero = _mm_setzero_si128();
    // The andnot inverts its first operand, so a lane is all ones where raw is not 0 but v is.
    // Or-ing 1 into just those lanes leaves real zeros and all other results alone.
    const __m128i vanished = _mm_andnot_si128(_mm_cmpeq_epi16(raw, zero), _mm_cmpeq_epi16(v, zero));
    return _mm_or_si128(v, _mm_and_si128(vanished, _mm_set1_epi16(1)));
}

} // namespace

// Red and green move up one bit together and blue stays, so green's new lowest bit is 0: 0x7FFF
// becomes 0xFFC0 | 0x1F = 0xFFDF. Bit 15 of the source is masked away, so 0x8000 converts to 0 and
// is stored as 1.
void ConvertRow15To16Sse2(const uint8_t* src, uint8_t* dst, int n)
{
    int x = 0;
    const __m128i high = _mm_set1_epi16(0x7FE0), blue = _mm_set1_epi16(0x1F);
    for (; x + 8 <= n; x += 8) {
        const __m128i raw = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 2 * x));
        const __m128i v = _mm_or_si128(_mm_slli_epi16(_mm_and_si128(raw, high), 1), _mm_and_si128(raw, blue));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 2 * x), KeepNonZero16(v, raw));
    }
    for (; x < n; ++x) {
        const uint32_t raw = Load16(src + 2 * x);
        const uint32_t v = (raw & 0x7FE0) << 1 | (raw & 0x1F);
        Store16(dst + 2 * x, v | static_cast<uint32_t>(v == 0 && raw != 0));
    }
}

void ConvertRow16To15Sse2(const uint8_t* src, uint8_t* dst, int n)
{
    int x = 0;
    const __m128i high = _mm_set1_epi16(0x7FE0), blue = _mm_set1_epi16(0x1F);
    for (; x + 8 <= n; x += 8) {
        const __m128i raw = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 2 * x));
        // The shift comes before the mask because green's lowest bit, bit 5, lands on bit 4, where
        // it would spill into blue. A source of 0x0020 therefore gives 0 and is stored as 1.
        const __m128i v = _mm_or_si128(_mm_and_si128(_mm_srli_epi16(raw, 1), high), _mm_and_si128(raw, blue));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 2 * x), KeepNonZero16(v, raw));
    }
    for (; x < n; ++x) {
        const uint32_t raw = Load16(src + 2 * x);
        const uint32_t v = (raw >> 1 & 0x7FE0) | (raw & 0x1F);
        Store16(dst + 2 * x, v | static_cast<uint32_t>(v == 0 && raw != 0));
    }
}

// Keeps the top 5, 6 and 5 bits of red, green and blue: 0x00FF8040 gives 0xF800 | 0x0400 | 0x08 =
// 0xFC08. The fourth byte adds nothing to the colour but does count as non-zero, so 0xFF000000 is
// stored as 1.
void ConvertRow32To16Sse2(const uint8_t* src, uint8_t* dst, int n)
{
    int x = 0;
    const __m128i red = _mm_set1_epi32(0xF800), green = _mm_set1_epi32(0x07E0);
    const __m128i blue = _mm_set1_epi32(0x1F), bias = _mm_set1_epi32(0x8000);
    const __m128i zero = _mm_setzero_si128();
    for (; x + 8 <= n; x += 8) {
        __m128i halves[2];
        __m128i nonZero[2];
        for (int k = 0; k < 2; ++k) {
            const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 4 * (x + 4 * k)));
            const __m128i v = _mm_or_si128(
                _mm_or_si128(_mm_and_si128(_mm_srli_epi32(p, 8), red), _mm_and_si128(_mm_srli_epi32(p, 5), green)),
                _mm_and_si128(_mm_srli_epi32(p, 3), blue));
            // Pack through the signed range: subtract the bias, pack, add it back.
            halves[k] = _mm_sub_epi32(v, bias);
            // The mask is all ones where the whole pixel is 0, so it marks the zero pixels despite
            // its name. The signed pack keeps -1 and 0 as they are.
            nonZero[k] = _mm_cmpeq_epi32(p, zero);
        }
        __m128i v = _mm_add_epi16(_mm_packs_epi32(halves[0], halves[1]), _mm_set1_epi16(-0x8000));
        // A whole 32-bit word of 0 is the only source that may stay 0.
        const __m128i sourceZero = _mm_packs_epi32(nonZero[0], nonZero[1]);
        const __m128i vanished = _mm_andnot_si128(sourceZero, _mm_cmpeq_epi16(v, zero));
        v = _mm_or_si128(v, _mm_and_si128(vanished, _mm_set1_epi16(1)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 2 * x), v);
    }
    for (; x < n; ++x) {
        uint32_t p;
        std::memcpy(&p, src + 4 * x, 4);
        const uint32_t v = (p >> 8 & 0xF800) | (p >> 5 & 0x07E0) | (p >> 3 & 0x1F);
        Store16(dst + 2 * x, v | static_cast<uint32_t>(v == 0 && p != 0));
    }
}

// A key of 0 does not prove that the pixel was 0: 0x00070707 also gives 0, as only the top five
// bits of each channel count. Nothing is raised to 1 here, so the return value is what tells the
// caller that a true 0 was present. An empty row returns false.
bool Keys15From32Sse2(const uint8_t* src, uint16_t* keys, int n)
{
    int x = 0;
    const __m128i red = _mm_set1_epi32(0x7C00), green = _mm_set1_epi32(0x03E0);
    const __m128i blue = _mm_set1_epi32(0x1F), zero = _mm_setzero_si128();
    __m128i anyZero = zero;
    for (; x + 8 <= n; x += 8) {
        __m128i key[2];
        for (int k = 0; k < 2; ++k) {
            const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 4 * (x + 4 * k)));
            // Red moves from bits 19-23 to 10-14, green from 11-15 to 5-9 and blue from 3-7 to
            // 0-4, so 0x00FF8040 gives 0x7C00 | 0x0200 | 0x08 = 0x7E08.
            key[k] = _mm_or_si128(
                _mm_or_si128(_mm_and_si128(_mm_srli_epi32(p, 9), red), _mm_and_si128(_mm_srli_epi32(p, 6), green)),
                _mm_and_si128(_mm_srli_epi32(p, 3), blue));
            anyZero = _mm_or_si128(anyZero, _mm_cmpeq_epi32(p, zero));
        }
        // Keys are below 0x8000, so the signed pack keeps them.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(keys + x), _mm_packs_epi32(key[0], key[1]));
    }
    bool zeros = _mm_movemask_epi8(anyZero) != 0;
    for (; x < n; ++x) {
        uint32_t p;
        std::memcpy(&p, src + 4 * x, 4);
        keys[x] = static_cast<uint16_t>((p >> 9 & 0x7C00) | (p >> 6 & 0x03E0) | (p >> 3 & 0x1F));
        zeros |= p == 0;
    }
    return zeros;
}

void CopyClearingFourthBytesSse2(const uint8_t* src, uint8_t* dst, int n, bool stream)
{
    auto copyPixel = [&](int x) {
        std::memcpy(dst + 4 * x, src + 4 * x, 3);
        dst[4 * x + 3] = 0;
    };
    const __m128i colour = _mm_set1_epi32(0x00FFFFFF);
    int x = 0;
    // Whole pixels reach a 16-byte boundary only from a 4-byte one.
    if (stream && (reinterpret_cast<uintptr_t>(dst) & 3) == 0) {
        // The streaming store needs a 16-byte aligned address. With a target 4 bytes past a
        // boundary, three pixels are copied singly first.
        for (; x < n && (reinterpret_cast<uintptr_t>(dst + 4 * x) & 15) != 0; ++x) copyPixel(x);
        for (; x + 4 <= n; x += 4)
            _mm_stream_si128(reinterpret_cast<__m128i*>(dst + 4 * x),
                             _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 4 * x)), colour));
        // Streamed stores are ordered before whatever the caller stores next.
        _mm_sfence();
    }
    // After the streaming branch fewer than four pixels remain, so this loop does the work only
    // when that branch was not taken.
    for (; x + 4 <= n; x += 4)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 4 * x),
                         _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 4 * x)), colour));
    for (; x < n; ++x) copyPixel(x);
}

namespace {

// Five pixels (15 bytes) of s over d; byte 15 keeps d's byte.
inline __m128i Transparent5(__m128i s, __m128i d)
{
    const __m128i starts = _mm_setr_epi8(-1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, 0);
    const __m128i lastByte = _mm_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1);
    const __m128i z = _mm_cmpeq_epi8(s, _mm_setzero_si128());
    // A byte of z and its next two are all ones where three zero bytes begin. The mask of starts
    // keeps bytes 0, 3, 6, 9 and 12 only, since a run may straddle pixels: 5,0,0 followed by 0,7,7
    // has three zeros from byte 1, yet neither pixel is 0.
    const __m128i pixelZero =
        _mm_and_si128(_mm_and_si128(z, _mm_srli_si128(z, 1)), _mm_and_si128(_mm_srli_si128(z, 2), starts));
    // The mark on a pixel's first byte is spread to its second and third. Byte 15 belongs to a
    // sixth pixel that is not judged here, so the target's byte always stays.
    const __m128i keep = _mm_or_si128(_mm_or_si128(pixelZero, _mm_slli_si128(pixelZero, 1)),
                                      _mm_or_si128(_mm_slli_si128(pixelZero, 2), lastByte));
    return _mm_or_si128(_mm_and_si128(keep, d), _mm_andnot_si128(keep, s));
}

} // namespace

void TransparentRow24Sse2(const uint8_t* src, uint8_t* dst, int n)
{
    int x = 0;
    // A 16-byte load at a pixel touches six pixels, so shorter rows go wholly to the tail loop.
    if (n >= 6) {
        // Each step stores 16 bytes whose last one is the target's own byte, so the next target
        // block may be loaded before the store: the loads do not wait for the stores.
        __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst));
        // Loading the next target block needs six pixels from x + 5, hence 11. On each pass, and
        // on leaving the loop, d holds the target bytes at x and at least six pixels remain, which
        // the last block below relies on. With n = 12 the blocks start at 0 and 5, and pixels 10
        // and 11 are left to the tail.
        for (; x + 11 <= n; x += 5) {
            const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + 3 * (x + 5)));
            const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 3 * x));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 3 * x), Transparent5(s, d));
            d = next;
        }
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 3 * x));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 3 * x), Transparent5(s, d));
        x += 5;
    }
    for (; x < n; ++x) {
        const uint8_t* sp = src + 3 * x;
        if (sp[0] | sp[1] | sp[2]) std::memcpy(dst + 3 * x, sp, 3);
    }
}

namespace {

inline uint32_t Load32(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

} // namespace

void DoubleRowSse2(const uint8_t* src, uint8_t* dst, uint8_t* second, int n, int bytesPerPixel)
{
    WithTargetRows(dst, second, [&](auto rows) {
        // Sixteen source bytes a step, interleaved with themselves at the pixel's width.
        const int step = 16 / bytesPerPixel;
        int x = 0;
        for (; x + step <= n; x += step) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + bytesPerPixel * x));
            // Each source byte yields two target bytes, so the offset is twice the source offset.
            // Unpacking v with itself turns pixels A B C D into A A B B and C C D D.
            const size_t at = static_cast<size_t>(2 * bytesPerPixel * x);
            switch (bytesPerPixel) {
            case 1: rows.StorePair(at, _mm_unpacklo_epi8(v, v), _mm_unpackhi_epi8(v, v)); break;
            case 2: rows.StorePair(at, _mm_unpacklo_epi16(v, v), _mm_unpackhi_epi16(v, v)); break;
            default: rows.StorePair(at, _mm_unpacklo_epi32(v, v), _mm_unpackhi_epi32(v, v)); break;
            }
        }
        for (; x < n; ++x)
            rows.DoublePixel(static_cast<size_t>(2 * bytesPerPixel * x), src + bytesPerPixel * x, bytesPerPixel);
    });
}

void DoubleIndexedRowSse2(const uint8_t* src, const uint8_t* doubledColors, uint8_t* dst,
                          uint8_t* second, int n, int bytesPerColor)
{
    WithTargetRows(dst, second, [&](auto rows) {
        const int entry = 2 * bytesPerColor;
        int x = 0;
        if (bytesPerColor == 4) {
            // Two entries of 8 bytes make a block of 16.
            for (; x + 4 <= n; x += 4) {
                __m128i v[2];
                for (int k = 0; k < 2; ++k) {
                    // Each 8-byte entry is already a doubled pixel, so two lookups fill a vector:
                    // the first index goes to the low half and the next to the high half. The
                    // casts to double only relabel the bits.
                    const __m128d low = _mm_castsi128_pd(_mm_loadl_epi64(
                        reinterpret_cast<const __m128i*>(doubledColors + 8 * src[x + 2 * k])));
                    v[k] = _mm_castpd_si128(
                        _mm_loadh_pd(low, reinterpret_cast<const double*>(doubledColors + 8 * src[x + 2 * k + 1])));
                }
                rows.StorePair(static_cast<size_t>(8 * x), v[0], v[1]);
            }
        } else {
            for (; x + 8 <= n; x += 8) {
                // A 4-byte entry is a 2-byte colour twice over, so one 32-bit load fetches the
                // doubled pixel and eight indices fill two vectors.
                const auto c = [&](int k) { return static_cast<int>(Load32(doubledColors + 4 * src[x + k])); };
                rows.StorePair(static_cast<size_t>(4 * x), _mm_setr_epi32(c(0), c(1), c(2), c(3)),
                               _mm_setr_epi32(c(4), c(5), c(6), c(7)));
            }
        }
        for (; x < n; ++x)
            rows.DoublePixel(static_cast<size_t>(entry * x), doubledColors + entry * src[x], bytesPerColor);
    });
}

namespace {

// 15-bit (5-5-5) or 16-bit (5-6-5) pixels to 32 bits, each channel shifted to the top of its
// byte of the 0x00RRGGBB pixel, one or four at a time.
class SixteenBitTo32 {
public:
    explicit SixteenBitTo32(bool green6)
        : m_redMask(green6 ? 0xF800 : 0x7C00), m_greenMask(green6 ? 0x07E0 : 0x03E0),
          m_redShift(green6 ? 8 : 9), m_greenShift(green6 ? 5 : 6),
          m_red(_mm_set1_epi32(static_cast<int>(m_redMask))),
          m_green(_mm_set1_epi32(static_cast<int>(m_greenMask))),
          m_rs(_mm_cvtsi32_si128(m_redShift)), m_gs(_mm_cvtsi32_si128(m_greenShift))
    {
    }
    uint32_t One(uint32_t p) const
    {
        // The low bits of each channel stay 0 rather than being filled, so 0xFFFF in 5-6-5 gives
        // 0x00F8FCF8 and 0x7FFF in 5-5-5 gives 0x00F8F8F8.
        return (p & m_redMask) << m_redShift | (p & m_greenMask) << m_greenShift | (p & 0x1F) << 3;
    }
    // Four pixels in the low halves of the 32-bit lanes.
    __m128i Four(__m128i p) const
    {
        const __m128i r = _mm_sll_epi32(_mm_and_si128(p, m_red), m_rs);
        const __m128i g = _mm_sll_epi32(_mm_and_si128(p, m_green), m_gs);
        return _mm_or_si128(_mm_or_si128(r, g), _mm_slli_epi32(_mm_and_si128(p, _mm_set1_epi32(0x1F)), 3));
    }

private:
    // The masks and shifts must stay declared before the vectors, because members are initialised
    // in declaration order and the vectors are built from them.
    uint32_t m_redMask, m_greenMask;
    int m_redShift, m_greenShift;
    __m128i m_red, m_green, m_rs, m_gs;
};

// Four 24-bit pixels as 32-bit lanes; the fourth byte of each lane read past its pixel, so
// the caller keeps a pixel after them.
inline __m128i Load24x4(const uint8_t* src)
{
    const auto p = [src](int k) { return static_cast<int>(Load32(src + 3 * k) & 0xFFFFFF); };
    return _mm_setr_epi32(p(0), p(1), p(2), p(3));
}

} // namespace

void ConvertRow16BitTo32Sse2(const uint8_t* src, uint8_t* dst, int n, bool green6)
{
    const SixteenBitTo32 to32(green6);
    const __m128i zero = _mm_setzero_si128();
    int x = 0;
    for (; x + 8 <= n; x += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 2 * x));
        // Interleaving with zero widens each 16-bit pixel to a 32-bit lane in order, which is the
        // form Four takes.
        TargetRows<false>{dst, nullptr}.StorePair(static_cast<size_t>(4 * x), to32.Four(_mm_unpacklo_epi16(v, zero)),
                                                  to32.Four(_mm_unpackhi_epi16(v, zero)));
    }
    for (; x < n; ++x) {
        const uint32_t out = to32.One(Load16(src + 2 * x));
        std::memcpy(dst + 4 * x, &out, 4);
    }
}

void DoubleRowTo32Sse2(const uint8_t* src, uint8_t* dst, uint8_t* second, int n, int sourceDepth)
{
    WithTargetRows(dst, second, [&](auto rows) {
        int x = 0;
        if (sourceDepth == 24) {
            // Four pixels are taken per step but five must remain, because the fourth 32-bit load
            // reads one byte past its pixel. A non-empty row thus leaves one to four pixels to the
            // tail: with n = 8 the second step would need nine.
            for (; x + 5 <= n; x += 4) {
                const __m128i v = Load24x4(src + 3 * x);
                rows.StorePair(static_cast<size_t>(8 * x), _mm_unpacklo_epi32(v, v), _mm_unpackhi_epi32(v, v));
            }
            for (; x < n; ++x) {
                const uint32_t out = static_cast<uint32_t>(src[3 * x] | src[3 * x + 1] << 8 | src[3 * x + 2] << 16);
                rows.DoublePixel(static_cast<size_t>(8 * x), reinterpret_cast<const uint8_t*>(&out), 4);
            }
            return;
        }
        // Any depth other than 24 and 16 is read as 5-5-5.
        const SixteenBitTo32 to32(sourceDepth == 16);
        const __m128i zero = _mm_setzero_si128();
        for (; x + 8 <= n; x += 8) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 2 * x));
            const __m128i lo = to32.Four(_mm_unpacklo_epi16(v, zero)), hi = to32.Four(_mm_unpackhi_epi16(v, zero));
            // Eight source pixels become 64 target bytes, so the widened halves go out as two
            // pairs, the second one 32 bytes on.
            rows.StorePair(static_cast<size_t>(8 * x), _mm_unpacklo_epi32(lo, lo), _mm_unpackhi_epi32(lo, lo));
            rows.StorePair(static_cast<size_t>(8 * x + 32), _mm_unpacklo_epi32(hi, hi), _mm_unpackhi_epi32(hi, hi));
        }
        for (; x < n; ++x) {
            const uint32_t out = to32.One(Load16(src + 2 * x));
            rows.DoublePixel(static_cast<size_t>(8 * x), reinterpret_cast<const uint8_t*>(&out), 4);
        }
    });
}
