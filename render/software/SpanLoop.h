// The frame state that the software fillers draw with, and the walk over the scan lines of a
// set-up: each line's span from the smaller x (included) to the greater (excluded), cut to the
// target so that no filler writes outside it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "render/software/LRenderAPI_Software.h"

struct RasterView {
    uint8_t* pixels = nullptr;
    int32_t pitch = 0;
    int32_t* z = nullptr;
    size_t zRow = 0;
    int32_t width = 0, height = 0;
    LRenderAPI_Software* r = nullptr;

    // False when there is no frame to draw into (or no depth buffer for a routine that needs it).
    bool Begin(bool depth)
    {
        r = LRenderAPI_Software::current;
        if (!r || !r->targetPixels)
            return false;
        pixels = r->targetPixels;
        pitch = r->pitch;
        const int bytes = r->BytesPerPixel();
        width = int32_t(std::min<uint64_t>(r->width, bytes ? r->absPitch / uint32_t(bytes) : 0));
        height = int32_t(r->height);
        if (depth) {
            if (!r->zBuffer)
                return false;
            z = r->zBuffer.get();
            zRow = r->zBufferRowLength;
            width = std::min<int32_t>(width, int32_t(r->zBufferRowLength));
            height = std::min<int32_t>(height, int32_t(r->zBufferHeight));
        }
        return width > 0 && height > 0;
    }
    uint8_t* Row(int32_t y) const { return pixels + ptrdiff_t(y) * pitch; }
    int32_t* ZRow(int32_t y) const { return z + size_t(y) * zRow; }
};

// One line's span: the records ordered by x, its length, and the part inside the target
// (x0 .. x1 - 1, skip pixels cut at the left).
struct SpanLine {
    int32_t y;
    const ScanEdge* left;
    const ScanEdge* right;
    int32_t length, x0, x1, skip;
};

// The 16.16 texel coordinates of an affine span at its first pixel inside the target, and
// their steps per pixel.
struct AffineSpan {
    explicit AffineSpan(const SpanLine& s)
        : du(int32_t((int64_t(s.right->a.u) - s.left->a.u) / s.length)),
          dv(int32_t((int64_t(s.right->a.v) - s.left->a.v) / s.length)),
          u(int32_t(s.left->a.u + int64_t(s.skip) * du)), v(int32_t(s.left->a.v + int64_t(s.skip) * dv))
    {
    }
    int32_t du, dv, u, v;
};

template <class Body>
void ForEachSpan(const RasterView& view, const ScanEdge* edgesA, const ScanEdge* edgesB, int32_t first,
                 int32_t count, Body&& body)
{
    const int32_t end = std::min(first + count, view.height);
    for (int32_t y = first; y < end; ++y) {
        const ScanEdge* l = &edgesA[y];
        const ScanEdge* rt = &edgesB[y];
        if (rt->x < l->x)
            std::swap(l, rt);
        const int64_t length = int64_t(rt->x) - l->x;
        if (length <= 0 || length > INT32_MAX)
            continue;
        const int32_t x0 = std::max(l->x, 0), x1 = std::min(rt->x, view.width);
        if (x0 >= x1)
            continue;
        body(SpanLine{y, l, rt, int32_t(length), x0, x1, x0 - l->x});
    }
}
