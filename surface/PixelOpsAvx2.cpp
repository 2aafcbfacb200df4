// AVX2 doubling rows, compiled for that instruction set function by function so that the rest
// of the library keeps the SSE2 baseline. A 32-byte store covers twice the target of a 16-byte
// one, so that more of the target's cache lines are filled at once while the stretch waits on
// memory. Every helper is inlined: the 64-bit Windows stack is not kept aligned for 32-byte
// values, so none may be passed or spilled there.
#include "surface/PixelOpsAvx2.h"

#include "surface/PixelOpsSse2.h"

#include <algorithm>
#include <cstddef>

#include <immintrin.h>

#define PLAYER_AVX2 __attribute__((target("avx2"), always_inline)) inline

bool HasAvx2()
{
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

namespace {

// The target rows of a doubled row: each block is stored into the first and, when Two, into
// the row below it, while it is in a register.
template <bool Two> struct WideRows {
    uint8_t* first;
    uint8_t* second;

    PLAYER_AVX2 void Store(size_t at, __m256i v) const
    {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(first + at), v);
        if constexpr (Two)
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(second + at), v);
    }
    uint8_t* SecondAt(size_t at) const { return Two ? second + at : nullptr; }
};

// The source pixels to double one by one first, so that the 32-byte stores into the first row
// fall on 32-byte boundaries (a store across a cache line costs two): none when no whole
// doubled pixel of targetBytes gets there.
int AlignedStart(const uint8_t* dst, int targetBytes, int n)
{
    const int misalignment = static_cast<int>(reinterpret_cast<uintptr_t>(dst) & 31);
    if (misalignment == 0 || misalignment % targetBytes != 0)
        return 0;
    return std::min(n, (32 - misalignment) / targetBytes);
}

// Eight 32-bit lanes in pixel order, each written twice: lanes 0-3 and then 4-7 doubled.
template <bool Two> PLAYER_AVX2 void StoreDoubled32(WideRows<Two> rows, size_t at, __m256i v)
{
    // 64-bit quarters 0, 2, 1, 3: each 128-bit half's low and high lanes hold the pixels that
    // the doubling unpack spreads into one vector.
    const __m256i spread = _mm256_permute4x64_epi64(v, 0xD8);
    rows.Store(at, _mm256_unpacklo_epi32(spread, spread));
    rows.Store(at + 32, _mm256_unpackhi_epi32(spread, spread));
}

// 32 source bytes a step, interleaved with themselves at the pixel's width.
template <int B, bool Two>
__attribute__((target("avx2"))) void DoubleRowT(const uint8_t* src, WideRows<Two> rows, int n)
{
    constexpr int kStep = 32 / B;
    int x = AlignedStart(rows.first, 2 * B, n);
    DoubleRowSse2(src, rows.first, rows.second, x, B);
    for (; x + kStep <= n; x += kStep) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + B * x));
        const size_t at = static_cast<size_t>(2 * B * x);
        if constexpr (B == 4) {
            StoreDoubled32(rows, at, v);
        } else {
            const __m256i spread = _mm256_permute4x64_epi64(v, 0xD8);
            if constexpr (B == 1) {
                rows.Store(at, _mm256_unpacklo_epi8(spread, spread));
                rows.Store(at + 32, _mm256_unpackhi_epi8(spread, spread));
            } else {
                rows.Store(at, _mm256_unpacklo_epi16(spread, spread));
                rows.Store(at + 32, _mm256_unpackhi_epi16(spread, spread));
            }
        }
    }
    const size_t at = static_cast<size_t>(2 * B * x);
    DoubleRowSse2(src + B * x, rows.first + at, rows.SecondAt(at), n - x, B);
}

// Four 24-bit pixels (12 bytes of a 16-byte load in both halves) shuffled into their eight
// doubled 32-bit pixels; the SSE2 routine takes the last pixels, so no load passes the row.
template <bool Two>
__attribute__((target("avx2"))) void DoubleRow24To32T(const uint8_t* src, WideRows<Two> rows, int n)
{
    const __m256i doubled = _mm256_setr_epi8(0, 1, 2, -1, 0, 1, 2, -1, 3, 4, 5, -1, 3, 4, 5, -1,
                                             6, 7, 8, -1, 6, 7, 8, -1, 9, 10, 11, -1, 9, 10, 11, -1);
    int x = AlignedStart(rows.first, 8, n);
    DoubleRowTo32Sse2(src, rows.first, rows.second, x, 24);
    for (; x + 6 <= n; x += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 3 * x));
        rows.Store(static_cast<size_t>(8 * x), _mm256_shuffle_epi8(_mm256_broadcastsi128_si256(v), doubled));
    }
    const size_t at = static_cast<size_t>(8 * x);
    DoubleRowTo32Sse2(src + 3 * x, rows.first + at, rows.SecondAt(at), n - x, 24);
}

// Eight 15-bit (5-5-5) or 16-bit (5-6-5) pixels a step, widened to 32-bit lanes, each channel
// shifted to the top of its byte of the 0x00RRGGBB pixel, then doubled.
template <bool Green6, bool Two>
__attribute__((target("avx2"))) void DoubleRow16BitTo32T(const uint8_t* src, WideRows<Two> rows, int n)
{
    const __m256i red = _mm256_set1_epi32(Green6 ? 0xF800 : 0x7C00);
    const __m256i green = _mm256_set1_epi32(Green6 ? 0x07E0 : 0x03E0);
    const __m256i blue = _mm256_set1_epi32(0x1F);
    constexpr int kRedShift = Green6 ? 8 : 9, kGreenShift = Green6 ? 5 : 6;
    int x = AlignedStart(rows.first, 8, n);
    DoubleRowTo32Sse2(src, rows.first, rows.second, x, Green6 ? 16 : 15);
    for (; x + 8 <= n; x += 8) {
        const __m256i p = _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 2 * x)));
        const __m256i r = _mm256_slli_epi32(_mm256_and_si256(p, red), kRedShift);
        const __m256i g = _mm256_slli_epi32(_mm256_and_si256(p, green), kGreenShift);
        const __m256i b = _mm256_slli_epi32(_mm256_and_si256(p, blue), 3);
        StoreDoubled32(rows, static_cast<size_t>(8 * x), _mm256_or_si256(_mm256_or_si256(r, g), b));
    }
    const size_t at = static_cast<size_t>(8 * x);
    DoubleRowTo32Sse2(src + 2 * x, rows.first + at, rows.SecondAt(at), n - x, Green6 ? 16 : 15);
}

} // namespace

void DoubleRowAvx2(const uint8_t* src, uint8_t* dst, uint8_t* second, int n, int bytesPerPixel)
{
    const auto run = [&](auto rows) {
        switch (bytesPerPixel) {
        case 1: DoubleRowT<1>(src, rows, n); break;
        case 2: DoubleRowT<2>(src, rows, n); break;
        default: DoubleRowT<4>(src, rows, n); break;
        }
    };
    if (second)
        run(WideRows<true>{dst, second});
    else
        run(WideRows<false>{dst, nullptr});
}

void DoubleRowTo32Avx2(const uint8_t* src, uint8_t* dst, uint8_t* second, int n, int sourceDepth)
{
    const auto run = [&](auto rows) {
        switch (sourceDepth) {
        case 24: DoubleRow24To32T(src, rows, n); break;
        case 16: DoubleRow16BitTo32T<true>(src, rows, n); break;
        default: DoubleRow16BitTo32T<false>(src, rows, n); break;
        }
    };
    if (second)
        run(WideRows<true>{dst, second});
    else
        run(WideRows<false>{dst, nullptr});
}
