// The one or two target rows that a doubled row of a stretch is stored into, for the SIMD row
// routines: a row that covers two target rows writes both in one pass.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include <emmintrin.h>

// The target rows of a doubled row: each block is stored into the first and, when Two, into
// the row below it in the same pass, while it is in a register.
template <bool Two> struct TargetRows {
    uint8_t* first;
    uint8_t* second;

    void Store(size_t at, __m128i v) const
    {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(first + at), v);
        if constexpr (Two)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(second + at), v);
    }
    void StorePair(size_t at, __m128i lo, __m128i hi) const
    {
        Store(at, lo);
        Store(at + 16, hi);
    }
    // The b bytes (1 to 4) of a pixel written twice, for the ends of doubled rows: copies of a
    // size known here, not calls.
    void DoublePixel(size_t at, const uint8_t* pixel, int b) const
    {
        switch (b) {
        case 1: DoublePixelOf<1>(at, pixel); break;
        case 2: DoublePixelOf<2>(at, pixel); break;
        case 3: DoublePixelOf<3>(at, pixel); break;
        default: DoublePixelOf<4>(at, pixel); break;
        }
    }

private:
    template <int B> void DoublePixelOf(size_t at, const uint8_t* pixel) const
    {
        std::memcpy(first + at, pixel, B);
        std::memcpy(first + at + B, pixel, B);
        if constexpr (Two) {
            std::memcpy(second + at, pixel, B);
            std::memcpy(second + at + B, pixel, B);
        }
    }
};

// Runs body with the target rows of one or both rows.
template <typename Body> void WithTargetRows(uint8_t* first, uint8_t* second, Body body)
{
    if (second)
        body(TargetRows<true>{first, second});
    else
        body(TargetRows<false>{first, nullptr});
}
