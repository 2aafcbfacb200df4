// The pre-transformed vertex that the hardware renderers draw from: screen position, depth
// over the far distance, reciprocal depth, colour, fog in the specular's high byte and two
// texture pairs (the flexible vertex format 0x2C4).
#pragma once

#include <cstdint>

struct LRendererVertex {
    float x, y;
    float z;    // depth / far distance
    float rhw;  // 1 / depth
    uint32_t colour;    // alpha << 24 | red << 16 | green << 8 | blue
    uint32_t specular;  // fog factor << 24
    float u1, v1, u2, v2;
};
static_assert(sizeof(LRendererVertex) == 40, "the renderers' vertex layout is 40 bytes");

inline constexpr uint32_t kRendererVertexFormat = 0x2C4;
