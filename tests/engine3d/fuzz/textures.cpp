// Texture fitting: any depth, size (up to 2^17 a side, the area bounded), pitch, alpha plane and
// renderer limits; the fitted image is a power of two within the limits and every pixel of the
// fitted buffers is written.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "FuzzBytes.h"
#include "engine3d/L3DWorld.h"
#include "engine3d/LTexture.h"
#include "engine3d/LRenderAPICLBK.h"

namespace {

// The limits are plain fields behind the getters, so a run can set them directly; the defaults, 0
// and 0x7FFFFFFF, clamp no side.
class Limits : public LRenderAPICLBK {
public:
    Limits() : LRenderAPICLBK(nullptr, nullptr) {}
    int32_t GetMinTextureWidth() const override { return min[0]; }
    int32_t GetMinTextureHeight() const override { return min[1]; }
    int32_t GetMaxTextureWidth() const override { return max[0]; }
    int32_t GetMaxTextureHeight() const override { return max[1]; }
    int32_t min[2] = {0, 0};
    int32_t max[2] = {0x7FFFFFFF, 0x7FFFFFFF};
};

// v & (v - 1) clears the lowest set bit, so only a single-bit number leaves 0: 64 & 63 is 0, but
// 96 & 95 is 64. A side of 1 is refused as well.
bool PowerOfTwo(int32_t v) { return v >= 2 && (v & (v - 1)) == 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzBytes in(data, size);
    static const int32_t kDepths[] = {8, 15, 16, 24, 32};
    const int32_t bits = kDepths[in.U8() % 5];
    // Rounds up to whole bytes, so 15-bit pixels take 2.
    const int32_t b = (bits + 7) / 8;
    const int32_t width = 1 + int32_t(in.U32() % (1u << 17));
    const int32_t height = 1 + int32_t(in.U32() % (1u << 17));
    // The product is taken in 64 bits, because two sides of 131072 give 2^34.
    if (int64_t(width) * height > (1 << 18))
        return 0;
    // Rows are padded to 4 bytes and then by 0, 4 or 8 more: 3 pixels of 24 bits take 9 bytes, so
    // the pitch is 12, 16 or 20.
    const int32_t pitch = ((width * b + 3) & ~3) + 4 * (in.U8() % 3);
    const bool alpha = in.U8() & 1;
    Limits limits;
    const bool withRenderer = in.U8() & 1;
    for (int k = 0; k < 2; ++k) {
        limits.min[k] = int32_t(in.U16() % 600);
        limits.max[k] = int32_t(in.U16() % 1200);
    }
    auto* pixels = new uint8_t[size_t(pitch) * size_t(height)];
    for (size_t i = 0; i < size_t(pitch) * size_t(height); ++i)
        pixels[i] = in.U8();
    uint8_t* plane = alpha ? new uint8_t[size_t(width) * size_t(height)]() : nullptr;
    L3DWorld world;
    LTexture texture(&world, "fuzz", nullptr);
    texture.SetPixels(pixels, pitch, plane, width, width, height, 1, bits, nullptr);
    if (!PowerOfTwo(texture.width) || !PowerOfTwo(texture.height))
        std::abort();
    if (withRenderer) {
        int32_t expected[2];
        // Copied first, because FitToRenderer may change both fields.
        const int32_t sides[2] = {texture.width, texture.height};
        for (int k = 0; k < 2; ++k) {
            // The limits are drawn independently, so the minimum can exceed the maximum, and then
            // the minimum wins: side 256 with limits 500 and 100 gives 500, which the loop below
            // raises to 512.
            const int32_t clamped = std::max(limits.min[k], std::min(sides[k], limits.max[k]));
            expected[k] = 2;
            while (expected[k] < clamped)
                expected[k] *= 2;
        }
        texture.FitToRenderer(&limits);
        // Unchanged only when the buffers could not be had.
        if ((texture.width != expected[0] || texture.height != expected[1]) &&
            (texture.width != sides[0] || texture.height != sides[1]))
            std::abort();
    }
    // Every byte of the fitted buffers is readable.
    uint32_t sum = 0;
    for (int64_t i = 0; i < int64_t(texture.imagePitch) * texture.height; ++i)
        sum += texture.pixels[i];
    if (texture.alphaPlane)
        for (int64_t i = 0; i < int64_t(texture.width) * texture.height; ++i)
            sum += texture.alphaPlane[i];
    return sum == 0xFFFFFFFF;
}
