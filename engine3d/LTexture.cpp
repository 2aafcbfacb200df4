// Textures: pixels, key, opacity, tiling and fitting to power-of-two sizes.
#include "engine3d/LTexture.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "engine3d/AsciiNames.h"
#include "engine3d/L3DCamera.h"
#include "engine3d/L3DWorld.h"
#include "engine3d/LBaseTexture.h"
#include "engine3d/LMaterial.h"
#include "engine3d/LAPICLBK.h"
#include "engine3d/LRenderAPICLBK.h"
#include "surface/Palette.h"

// Manages a texture's image buffers and the settings that decide how it is shown. New images enter
// through SetPixels, which stores them and has FitToRenderer rescale them to powers of two with
// ScaleImage; AllocateRenderTarget instead makes a zeroed image for a camera's renderer to draw
// into. Both replace the old buffers through FreePixels, which obeys ownsPixels, so that flag must
// describe the current buffers whenever it runs. Opacity changes and reloads drop the renderer's
// copy and fill the texture again from its file name through the world's texture list.
LRenderAPICLBK* LTexture::currentRenderer = nullptr;

namespace {

// Rounds up to whole bytes, so 15 bits take 2 bytes.
int32_t BytesPerPixel(int32_t bits) { return (bits + 7) / 8; }

// The row pitch of a width in a depth: rounded up to 4 bytes.
int64_t RowPitch(int64_t width, int32_t bits) { return (width * BytesPerPixel(bits) + 3) & ~int64_t(3); }

// The smallest power of two from 2 up that is at least the value, at most 2^30.
int32_t PowerOfTwoAtLeast(int32_t value)
{
    // 100 gives 128, 128 stays as it is, and 0 or 1 gives 2.
    int32_t size = 2;
    while (size < value && size < (1 << 30))
        size *= 2;
    return size;
}

}  // namespace

LTexture::LTexture(L3DWorld* w, const char* text, LCLBKObject* cb)
    : LManageCLBKObject(cb), number(w && w->textures ? w->textures->count + 1 : 1), world(w)
{
    SetName(text);
}

LTexture::~LTexture()
{
    if (camera && world && cameraRenderer && world->GetDriver())
        world->GetDriver()->DestroyRenderer(cameraRenderer);
    FreePixels();
}

void LTexture::AllocateRenderTarget(L3DCamera* c, int32_t w, int32_t h, int32_t bits)
{
    ReleaseRendererData();
    const int64_t pitch = RowPitch(w, bits);
    // Dividing by h keeps the size check itself from overflowing; h is already known to be
    // positive here because the tests run left to right.
    if (!c || w <= 0 || h <= 0 || BytesPerPixel(bits) <= 0 || pitch > INT32_MAX / h)
        return;
    // The new buffer is allocated before the old one is freed, so a failed allocation leaves the
    // present image in place.
    auto* buffer = new (std::nothrow) uint8_t[size_t(pitch) * size_t(h)]();
    if (!buffer)
        return;
    FreePixels();
    pixels = buffer;
    ownsPixels = 1;
    bufferPitch = imagePitch = int32_t(pitch);
    bufferRowLength = width = w;
    bufferRows = height = h;
    bitsPerPixel = uint32_t(bits);
    camera = c;
    L3DWorld* w3d = c->world;
    LAPICLBK* driver = w3d ? w3d->GetDriver() : nullptr;
    if (cameraRenderer || !driver)
        return;
    cameraRenderer = driver->CreateRenderer(w3d);
    if (!cameraRenderer)
        return;
    cameraRenderer->InitDisplay(w, h, kRenderClear | kRenderMemory | kRenderZBuffer, bits, 0, this);
    cameraRenderer->AttachCamera(c);
}

void LTexture::FreePixels()
{
    // One flag covers both the pixels and the alpha plane. Borrowed buffers are only forgotten,
    // and the flag itself stays as it was, so whoever installs new buffers must set it.
    if (ownsPixels) {
        delete[] pixels;
        delete[] alphaPlane;
    }
    pixels = nullptr;
    alphaPlane = nullptr;
}

int32_t LTexture::GetBitsPerPixel() const
{
    if (const LRenderAPICLBK* r = GetCurrentRenderer())
        return r->depth;
    if (bitsPerPixel)
        return int32_t(bitsPerPixel);
    return world ? world->QueryTextureFormat() : 0;
}

void LTexture::SetPixels(uint8_t* p, int32_t pitch, uint8_t* alpha, int32_t alphaPitch, int32_t w, int32_t h,
                         uint32_t owns, int32_t bits, const LogPalette*)
{
    // The old buffers go first, so the pointers passed in must not be buffers that this texture
    // already owns.
    FreePixels();
    pixels = p;
    alphaPlane = alpha;
    alphaRowPitch = alphaPitch;
    bitsPerPixel = uint32_t(bits);
    ownsPixels = owns;
    bufferPitch = imagePitch = pitch;
    bufferRows = height = h;
    width = w;
    // The row length counts whole pixels in the pitch, padding included: a pitch of 16 at 8 bits
    // gives 16 even if the image is 14 wide.
    bufferRowLength = pitch / (bits == 8 ? 1 : bits <= 16 ? 2 : bits == 24 ? 3 : 4);
    FitToRenderer(nullptr);
}

void LTexture::SetTransparentColor(int on, uint32_t colour)
{
    if (on) {
        flags |= kTextureColourKey;
        keyColour = colour;
        // The palette index is looked up only for 8-bit images in a world with a palette;
        // otherwise the previous index stays.
        if (bitsPerPixel == 8 && world && world->palette)
            keyPaletteIndex = uint8_t(cPalette::ColorToIndex(world->palette, colour));
    } else {
        flags &= ~kTextureColourKey;
    }
}

void LTexture::RefreshMaterials()
{
    if (world && world->materials)
        world->materials->RefreshMaterialsUsingTexture(this);
}

void LTexture::SetOpacity(uint8_t value)
{
    // Leaving early matters because a change refills the whole image, and sprites call this each
    // time they take a different texture.
    if (value == opacity)
        return;
    opacity = value;
    ReleaseRendererData();
    if (world && world->textures) {
        char path[sizeof fileName];
        // FillTexture gets a copy of the path, so its argument does not point into the texture
        // that it is filling.
        std::memcpy(path, fileName, sizeof path);
        world->textures->FillTexture(this, path);
    }
    RefreshMaterials();
}

void LTexture::SetTiling(float x, float y)
{
    tiling[0] = x;
    tiling[1] = y;
    RefreshMaterials();
}

void LTexture::SetOffset(float x, float y)
{
    offset[0] = x;
    offset[1] = y;
    RefreshMaterials();
}

void LTexture::SetEnvironmentMapping(int on)
{
    if (on)
        flags |= kTextureEnvironmentMap;
    else
        flags &= ~kTextureEnvironmentMap;
    RefreshMaterials();
}

void LTexture::GetTiling(float out[2]) const
{
    out[0] = tiling[0];
    out[1] = tiling[1];
}

void LTexture::GetOffset(float out[2]) const
{
    out[0] = offset[0];
    out[1] = offset[1];
}

void LTexture::GetName(char* buffer, size_t size) const { CopyName(buffer, size, name); }

void LTexture::GetFileName(char* buffer, size_t size) const { CopyName(buffer, size, fileName); }

void LTexture::SetName(const char* text) { CopyName(name, sizeof name, text); }

void LTexture::SetFileName(const char* path) { CopyName(fileName, sizeof fileName, path); }

void LTexture::Reload()
{
    ReleaseRendererData();
    if (world && world->textures) {
        char path[sizeof fileName];
        std::memcpy(path, fileName, sizeof path);
        world->textures->FillTexture(this, path);
    }
}

void LTexture::FitToRenderer(const LRenderAPICLBK* renderer)
{
    int32_t minW = 0, minH = 0, maxW = 0x7FFFFFFF, maxH = 0x7FFFFFFF;
    if (renderer) {
        minW = renderer->GetMinTextureWidth();
        minH = renderer->GetMinTextureHeight();
        maxW = renderer->GetMaxTextureWidth();
        maxH = renderer->GetMaxTextureHeight();
    }
    // The size is first brought within the limits and then rounded up: with a maximum of 256, a
    // width of 300 becomes 256 and a width of 100 becomes 128.
    const int32_t w = PowerOfTwoAtLeast(std::max(minW, std::min(width, maxW)));
    const int32_t h = PowerOfTwoAtLeast(std::max(minH, std::min(height, maxH)));
    if (w == width && h == height)
        return;
    const int32_t bits = int32_t(bitsPerPixel);
    if (bits != 8 && bits != 15 && bits != 16 && bits != 24 && bits != 32)
        return;
    const int64_t pitch = RowPitch(w, bits);
    const int64_t size = pitch * h;
    if (!pixels || pitch > 0x7FFFFFFF || size > (int64_t(1) << 31))
        return;
    uint8_t* fitted = new (std::nothrow) uint8_t[size_t(size)];
    if (!fitted)
        return;
    uint8_t* fittedAlpha = nullptr;
    if (alphaPlane) {
        // Both new buffers must exist before the old ones are released; if this one fails, the
        // scaled pixels are dropped and the texture keeps its old image.
        fittedAlpha = new (std::nothrow) uint8_t[size_t(w) * size_t(h)];
        if (!fittedAlpha) {
            delete[] fitted;
            return;
        }
    }
    ScaleImage(fitted, uint32_t(w), uint32_t(h), int32_t(pitch), pixels, uint32_t(width), uint32_t(height),
               int32_t(RowPitch(width, bits)), bits);
    if (alphaPlane)
        ScaleImage(fittedAlpha, uint32_t(w), uint32_t(h), w, alphaPlane, uint32_t(width), uint32_t(height),
                   alphaRowPitch, 8);
    // From here the texture owns its buffers, even if it had borrowed the old ones; those remain
    // with their owner.
    FreePixels();
    pixels = fitted;
    alphaPlane = fittedAlpha;
    alphaRowPitch = w;
    ownsPixels = 1;
    bufferPitch = imagePitch = int32_t(pitch);
    // Derived from the pitch, so it can exceed the width: an 8-bit image 2 wide has a pitch of 4
    // and a row length of 4.
    bufferRowLength = int32_t(pitch) / BytesPerPixel(bits);
    bufferRows = height = h;
    width = w;
}

int LTexture::CopyPixelsTo(uint8_t* buffer, int32_t pitch, int32_t rows) const
{
    if (!pixels)
        return 2;
    const int32_t n = std::min(height, rows);
    if (n <= 0)
        return 0;
    // Equal positive pitches allow one block copy, padding included.
    if (pitch == imagePitch && pitch > 0) {
        std::memcpy(buffer, pixels, size_t(pitch) * size_t(n));
        return 0;
    }
    // Only the bytes that fit both pitches are copied per row. The offsets keep their sign, so a
    // negative pitch steps backwards through memory from the given pointer.
    const size_t row = size_t(std::min(std::abs(pitch), std::abs(imagePitch)));
    for (int32_t y = 0; y < n; ++y)
        std::memcpy(buffer + ptrdiff_t(y) * pitch, pixels + ptrdiff_t(y) * imagePitch, row);
    return 0;
}

void ScaleImage(uint8_t* dst, uint32_t dstWidth, uint32_t dstHeight, int32_t dstPitch, const uint8_t* src,
                uint32_t srcWidth, uint32_t srcHeight, int32_t srcPitch, int32_t bits)
{
    if (!dstWidth || !dstHeight || !srcWidth || !srcHeight)
        return;
    const size_t b = bits == 15 || bits == 16 ? 2 : bits == 24 ? 3 : bits == 32 ? 4 : 1;
    // 64-bit steps: sizes beyond 32768 would overflow a 32-bit shift.
    const uint64_t sx = (uint64_t(dstWidth) << 16) / srcWidth;
    const uint64_t sy = (uint64_t(dstHeight) << 16) / srcHeight;
    uint32_t rowsWritten = 0;
    uint8_t* last = nullptr;
    // Scales one row. The accumulator carries the fraction from pixel to pixel, so the repeats are
    // spread over the row.
    auto expandRow = [&](const uint8_t* s, uint8_t* d) {
        uint32_t written = 0;
        uint64_t acc = sx;
        const uint8_t* lastPixel = s;
        if (sx >= 0x10000) {
            for (uint32_t x = 0; x < srcWidth && written < dstWidth; ++x) {
                // Going from 2 pixels to 5, the step is 2.5: the first pixel is written twice, and
                // the carried half makes the second one three times.
                for (uint64_t k = acc >> 16; k && written < dstWidth; --k)
                    std::memcpy(d + size_t(written++) * b, s + size_t(x) * b, b);
                lastPixel = s + size_t(x) * b;
                acc = (acc & 0xFFFF) + sx;
            }
        } else {
            uint32_t runStart = 0;
            for (uint32_t x = 0; x < srcWidth && written < dstWidth; ++x) {
                // Going from 4 pixels to 2, the step is 0.5: pixels 0 and 2 are written, each when
                // the accumulator reaches one at the end of its run.
                if (acc < 0x10000) {
                    acc += sx;
                    continue;
                }
                lastPixel = s + size_t(runStart) * b;
                std::memcpy(d + size_t(written++) * b, lastPixel, b);
                runStart = x + 1;
                acc = (acc & 0xFFFF) + sx;
            }
        }
        // The step is truncated, so a row can end a pixel short: 3 to 4 writes three pixels, and
        // the last is repeated here. From 3 to 1 the loop writes none, and the first source pixel
        // is used.
        if (written < dstWidth)
            std::memcpy(d + size_t(written) * b, written ? d + size_t(written - 1) * b : lastPixel, b);
    };
    uint64_t acc = sy;
    for (uint32_t y = 0; y < srcHeight && rowsWritten < dstHeight; ++y) {
        // Rows are taken where the accumulator reaches one, so 4 rows to 2 use rows 1 and 3.
        if (acc < 0x10000) {
            acc += sy;
            continue;
        }
        uint8_t* d = dst + ptrdiff_t(rowsWritten++) * dstPitch;
        expandRow(src + ptrdiff_t(y) * srcPitch, d);
        last = d;
        acc -= 0x10000;
        while (acc >= 0x10000 && rowsWritten < dstHeight) {
            // Repeated rows are copied from the finished output row rather than expanded again.
            std::memcpy(dst + ptrdiff_t(rowsWritten++) * dstPitch, last, size_t(dstWidth) * b);
            acc -= 0x10000;
        }
        acc += sy;
    }
    if (rowsWritten < dstHeight && last)
        std::memcpy(dst + ptrdiff_t(rowsWritten) * dstPitch, last, size_t(dstWidth) * b);
}
