// A texture as the textured fillers read it: pixels in the target's format, row pitch, masks.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "engine3d/LTexture.h"

struct TextureAccess {
    const uint8_t* pixels = nullptr;
    int32_t pitch = 0;
    int32_t width = 0, height = 0;
    int32_t maskX = 0, maskY = 0;

    // False when the texture cannot be read as texels of bytes bytes: none, no pixels, no size,
    // another pixel size or rows too short.
    bool Begin(const LTexture* t, int bytes)
    {
        if (!t || !t->pixels || t->width <= 0 || t->height <= 0)
            return false;
        const int32_t bits = int32_t(t->bitsPerPixel);
        const int own = bits == 8 ? 1 : bits == 15 || bits == 16 ? 2 : bits == 24 ? 3 : bits == 32 ? 4 : 0;
        if (own != bytes || int64_t(std::abs(int64_t(t->imagePitch))) < int64_t(t->width) * bytes)
            return false;
        pixels = t->pixels;
        pitch = t->imagePitch;
        width = t->width;
        height = t->height;
        maskX = width - 1;
        maskY = height - 1;
        return true;
    }
    const uint8_t* Texel(int32_t col, int32_t row, int bytes) const
    {
        return pixels + ptrdiff_t(row) * pitch + ptrdiff_t(col) * bytes;
    }
};
