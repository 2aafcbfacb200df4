// The per-scan-line edge record of the software set-ups: where one chain of a polygon crosses a
// line and the values interpolated along it. Perspective set-ups fill the float pair, the
// affine set-up (backgrounds and textured sprites) the 16.16 pair.
#pragma once

#include <cstdint>

struct ScanEdge {
    int32_t x;
    union {
        struct {
            float uw, vw;  // texel column and row times 1/depth
        } p;
        struct {
            int32_t u, v;  // texel column and row, 16.16
        } a;
    };
    int32_t z;  // depth value: 1/depth x 2^23
    float w;    // 1/depth
    int32_t red, green, blue, light;  // 16.16
};
static_assert(sizeof(ScanEdge) == 36, "nine 32-bit fields");
