// AVX2 doubling rows, compiled for that instruction set function by function so that the rest
// of the library keeps the SSE2 baseline. A 32-byte store covers twice the target of a 16-byte
// one, so that more of the target's cache lines are filled at once while the stretch waits on
// memory. A row's first and last blocks overlap their neighbours instead of leaving pixels to
// double one by one. Every helper is inlined: the 64-bit Windows stack is not kept aligned for
// 32-byte values, so none may be passed or spilled there.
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

// Where the blocks after a row's first one start: the first source pixel whose doubled pixels
// fall on a 32-byte boundary of the first target row (a store across a cache line costs two),
// or the end of the first block when it is aligned already or no whole doubled pixel of
// targetBytes gets there. The blocks before it overlap the first, rewriting the same pixels.
int SecondBlock(const uint8_t* dst, int targetBytes, int step)
{
    const int misalignment = static_cast<int>(reinterpret_cast<uintptr_t>(dst) & 31);
    if (misalignment == 0 || misalignment % targetBytes != 0)
        return step;
    return (32 - misalignment) / targetBytes;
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

// 32 / B pixels from x, interleaved with themselves at the pixel's width.
template <int B, bool Two> PLAYER_AVX2 void DoubleBlock(const uint8_t* src, WideRows<Two> rows, int x)
{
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

// Rows of a block or more in blocks, the last ending at the row's end; shorter rows through
// the SSE2 routine.
template <int B, bool Two>
__attribute__((target("avx2"))) void DoubleRowT(const uint8_t* src, WideRows<Two> rows, int n)
{
    constexpr int kStep = 32 / B;
    if (n < kStep) {
        DoubleRowSse2(src, rows.first, rows.second, n, B);
        return;
    }
    DoubleBlock<B>(src, rows, 0);
    int x = SecondBlock(rows.first, 2 * B, kStep);
    for (; x + kStep <= n; x += kStep)
        DoubleBlock<B>(src, rows, x);
    if (x < n)
        DoubleBlock<B>(src, rows, n - kStep);
}

// Four 24-bit pixels from x (12 bytes of a 16-byte load, in both halves) shuffled into their
// eight doubled 32-bit pixels; the load reads up to pixel x + 5.
template <bool Two> PLAYER_AVX2 void DoubleBlock24(const uint8_t* src, WideRows<Two> rows, int x)
{
    const __m256i doubled = _mm256_setr_epi8(0, 1, 2, -1, 0, 1, 2, -1, 3, 4, 5, -1, 3, 4, 5, -1,
                                             6, 7, 8, -1, 6, 7, 8, -1, 9, 10, 11, -1, 9, 10, 11, -1);
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 3 * x));
    rows.Store(static_cast<size_t>(8 * x), _mm256_shuffle_epi8(_mm256_broadcastsi128_si256(v), doubled));
}

// No load passes the row: the last block ends two pixels before it, and those two are
// doubled by the SSE2 routine, as are rows shorter than a block's load.
template <bool Two>
__attribute__((target("avx2"))) void DoubleRow24To32T(const uint8_t* src, WideRows<Two> rows, int n)
{
    int x = 0;
    if (n >= 6) {
        DoubleBlock24(src, rows, 0);
        for (x = SecondBlock(rows.first, 8, 4); x + 6 <= n; x += 4)
            DoubleBlock24(src, rows, x);
        if (x < n - 2)
            DoubleBlock24(src, rows, n - 6);
        x = std::max(x, n - 2);
    }
    const size_t at = static_cast<size_t>(8 * x);
    DoubleRowTo32Sse2(src + 3 * x, rows.first + at, rows.SecondAt(at), n - x, 24);
}

// Eight 15-bit (5-5-5) or 16-bit (5-6-5) pixels from x, widened to 32-bit lanes, each channel
// shifted to the top of its byte of the 0x00RRGGBB pixel, then doubled.
template <bool Green6, bool Two> PLAYER_AVX2 void DoubleBlock16Bit(const uint8_t* src, WideRows<Two> rows, int x)
{
    const __m256i p = _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 2 * x)));
    const __m256i r = _mm256_slli_epi32(_mm256_and_si256(p, _mm256_set1_epi32(Green6 ? 0xF800 : 0x7C00)), Green6 ? 8 : 9);
    const __m256i g = _mm256_slli_epi32(_mm256_and_si256(p, _mm256_set1_epi32(Green6 ? 0x07E0 : 0x03E0)), Green6 ? 5 : 6);
    const __m256i b = _mm256_slli_epi32(_mm256_and_si256(p, _mm256_set1_epi32(0x1F)), 3);
    StoreDoubled32(rows, static_cast<size_t>(8 * x), _mm256_or_si256(_mm256_or_si256(r, g), b));
}

template <bool Green6, bool Two>
__attribute__((target("avx2"))) void DoubleRow16BitTo32T(const uint8_t* src, WideRows<Two> rows, int n)
{
    if (n < 8) {
        DoubleRowTo32Sse2(src, rows.first, rows.second, n, Green6 ? 16 : 15);
        return;
    }
    DoubleBlock16Bit<Green6>(src, rows, 0);
    int x = SecondBlock(rows.first, 8, 8);
    for (; x + 8 <= n; x += 8)
        DoubleBlock16Bit<Green6>(src, rows, x);
    if (x < n)
        DoubleBlock16Bit<Green6>(src, rows, n - 8);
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
