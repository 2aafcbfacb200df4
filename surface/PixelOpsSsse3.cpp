// SSSE3 row routines, compiled for that instruction set function by function so that the rest of
// the library keeps the SSE2 baseline.
#include "surface/PixelOpsSsse3.h"

#include "surface/PixelOpsSse2.h"
#include "surface/TargetRows.h"

#include <tmmintrin.h>

bool HasSsse3()
{
    static const bool has = __builtin_cpu_supports("ssse3");
    return has;
}

// Sixteen pixels (48 bytes, three vectors) per step: the pixels are spread into 32-bit lanes,
// compared with 0 whole, packed to one flag byte per pixel and spread back over their bytes.
__attribute__((target("ssse3"))) void TransparentRow24Ssse3(const uint8_t* src, uint8_t* dst,
                                                             int n)
{
    const __m128i lanes = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m128i lanesHigh = _mm_setr_epi8(4, 5, 6, -1, 7, 8, 9, -1, 10, 11, 12, -1, 13, 14, 15, -1);
    const __m128i spreadA = _mm_setr_epi8(0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5);
    const __m128i spreadB = _mm_setr_epi8(5, 5, 6, 6, 6, 7, 7, 7, 8, 8, 8, 9, 9, 9, 10, 10);
    const __m128i spreadC = _mm_setr_epi8(10, 11, 11, 11, 12, 12, 12, 13, 13, 13, 14, 14, 14, 15, 15, 15);
    const __m128i zero = _mm_setzero_si128();
    int x = 0;
    for (; x + 16 <= n; x += 16) {
        const uint8_t* s = src + 3 * x;
        uint8_t* d = dst + 3 * x;
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 32));
        const __m128i z0 = _mm_cmpeq_epi32(_mm_shuffle_epi8(a, lanes), zero);
        const __m128i z1 = _mm_cmpeq_epi32(_mm_shuffle_epi8(_mm_alignr_epi8(b, a, 12), lanes), zero);
        const __m128i z2 = _mm_cmpeq_epi32(_mm_shuffle_epi8(_mm_alignr_epi8(c, b, 8), lanes), zero);
        const __m128i z3 = _mm_cmpeq_epi32(_mm_shuffle_epi8(c, lanesHigh), zero);
        // Byte k: 0xFF when pixel k is 0. Where it is, the source bytes are 0, so or-ing the
        // target bytes kept under the mask into the source gives the result.
        const __m128i flags = _mm_packs_epi16(_mm_packs_epi32(z0, z1), _mm_packs_epi32(z2, z3));
        const __m128i da = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d));
        const __m128i db = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + 16));
        const __m128i dc = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + 32));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_or_si128(a, _mm_and_si128(da, _mm_shuffle_epi8(flags, spreadA))));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 16), _mm_or_si128(b, _mm_and_si128(db, _mm_shuffle_epi8(flags, spreadB))));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 32), _mm_or_si128(c, _mm_and_si128(dc, _mm_shuffle_epi8(flags, spreadC))));
    }
    TransparentRow24Sse2(src + 3 * x, dst + 3 * x, n - x);
}

// Each pixel's channels, cut to their top five bits, are weighted into place by two
// multiply-adds: blue + 32 green in the low half, red in the high half, then + 1024 red.
__attribute__((target("ssse3"))) bool Keys15From32Ssse3(const uint8_t* src, uint16_t* keys, int n)
{
    const __m128i top5 = _mm_set1_epi32(0x00F8F8F8);
    const __m128i byteWeights = _mm_set1_epi32(0x00012001);
    const __m128i wordWeights = _mm_set1_epi32(0x04000001);
    const __m128i zero = _mm_setzero_si128();
    __m128i anyZero = zero;
    int x = 0;
    for (; x + 8 <= n; x += 8) {
        __m128i key[2];
        for (int k = 0; k < 2; ++k) {
            const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 4 * (x + 4 * k)));
            const __m128i halves = _mm_maddubs_epi16(_mm_and_si128(p, top5), byteWeights);
            key[k] = _mm_srli_epi32(_mm_madd_epi16(halves, wordWeights), 3);
            anyZero = _mm_or_si128(anyZero, _mm_cmpeq_epi32(p, zero));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(keys + x), _mm_packs_epi32(key[0], key[1]));
    }
    const bool tailZeros = Keys15From32Sse2(src + 4 * x, keys + x, n - x);
    return tailZeros || _mm_movemask_epi8(anyZero) != 0;
}

namespace {

// Four pixels (12 bytes of a 16-byte load) per step, shuffled straight into the two vectors of
// their doubled 32-bit pixels; the plain routine takes the last pixels, so no load passes the row.
template <bool Two>
__attribute__((target("ssse3"))) void DoubleRow24To32T(const uint8_t* src, TargetRows<Two> rows, int n)
{
    const __m128i first = _mm_setr_epi8(0, 1, 2, -1, 0, 1, 2, -1, 3, 4, 5, -1, 3, 4, 5, -1);
    const __m128i second = _mm_setr_epi8(6, 7, 8, -1, 6, 7, 8, -1, 9, 10, 11, -1, 9, 10, 11, -1);
    int x = 0;
    for (; x + 6 <= n; x += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 3 * x));
        rows.StorePair(static_cast<size_t>(8 * x), _mm_shuffle_epi8(v, first), _mm_shuffle_epi8(v, second));
    }
    DoubleRowTo32Sse2(src + 3 * x, rows.first + 8 * x, Two ? rows.second + 8 * x : nullptr, n - x, 24);
}

} // namespace

void DoubleRow24To32Ssse3(const uint8_t* src, uint8_t* dst, uint8_t* second, int n)
{
    if (second)
        DoubleRow24To32T(src, TargetRows<true>{dst, second}, n);
    else
        DoubleRow24To32T(src, TargetRows<false>{dst, nullptr}, n);
}
