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
    // The b bytes of a pixel written twice, for the tails of doubled rows.
    void DoublePixel(size_t at, const uint8_t* pixel, int b) const
    {
        std::memcpy(first + at, pixel, b);
        std::memcpy(first + at + b, pixel, b);
        if constexpr (Two) {
            std::memcpy(second + at, pixel, b);
            std::memcpy(second + at + b, pixel, b);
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
