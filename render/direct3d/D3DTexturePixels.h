// The conversions of a texture's image into the pixels of a Direct3D texture surface: copies,
// 5-5-5 and 5-6-5 to 4-4-4-4 with alpha from the alpha plane or the opacity, the one-bit alpha
// of colour-keyed 5-5-5 images, and the alpha byte of 32-bit pixels. Every row is written at
// the destination's own pitch.
#pragma once

#include <cstdint>

struct LD3DPixelSource {
    const uint8_t* pixels = nullptr;
    int32_t pitch = 0;
    uint32_t width = 0, height = 0;
    uint32_t depth = 0;            // 8, 15, 16, 24 or 32
    const uint8_t* alpha = nullptr;  // one byte a pixel, or null for the opacity
    int32_t alphaPitch = 0;
    uint8_t opacity = 255;
    bool keyOn = false;
    uint32_t key = 0;  // 0x00BBGGRR
};

// Writes the image into dst in the format given by its alpha: alphaMask is the low 16 bits of
// the format's alpha mask, formatAlpha whether it has any. False for a depth it cannot write.
bool WriteTexturePixels(const LD3DPixelSource& src, uint32_t alphaMask, bool formatAlpha, uint8_t* dst,
                        int32_t dstPitch);

// The key colour in 5-5-5 and in 5-6-5.
uint16_t KeyTo555(uint32_t key);
uint16_t KeyTo565(uint32_t key);
