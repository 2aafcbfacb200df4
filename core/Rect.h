// A rectangle laid out as a Windows RECT (left, top, right, bottom), so that it can be passed
// wherever a RECT is expected.
#pragma once

#include <cstdint>

// Holds four 32-bit edges that can be viewed in place as a Windows RECT, or set from a position
// and a size. The edges are public and unchecked, so Width and Height can be negative until
// Normalize has swapped reversed edges.
struct tagRECT;

struct Rect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    // Points at this object, not a copy, so writes through it change the edges.
    tagRECT* AsRECT() { return reinterpret_cast<tagRECT*>(this); }
    const tagRECT* AsRECT() const { return reinterpret_cast<const tagRECT*>(this); }
    Rect& CopyFrom(const Rect& other)
    {
        *this = other;
        return *this;
    }
    Rect& SetFromSize(int32_t x, int32_t y, int32_t width, int32_t height)
    {
        left = x;
        top = y;
        right = x + width;
        bottom = y + height;
        return *this;
    }
    void Set(int32_t l, int32_t t, int32_t r, int32_t b)
    {
        left = l;
        top = t;
        right = r;
        bottom = b;
    }
    int32_t Width() const { return right - left; }
    int32_t Height() const { return bottom - top; }
    // Left 10 and right 4 become 4 and 10, turning Width from -6 to 6.
    void Normalize()
    {
        if (left > right) {
            int32_t t = left;
            left = right;
            right = t;
        }
        if (top > bottom) {
            int32_t t = top;
            top = bottom;
            bottom = t;
        }
    }
};

static_assert(sizeof(Rect) == 16, "a Rect has the layout of a RECT");
