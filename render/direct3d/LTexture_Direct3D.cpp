/*
 * Keeps a copy of an image on a texture surface of the current renderer's device. Upload picks a
 * format through ChooseFormat, rounds the size to what the device accepts and writes the pixels;
 * new pixels or another key drop the copy. A texture with a camera has no pixels:
 * AllocateRenderTarget gives it a surface and a memory-only renderer whose frames are copied
 * there. LRenderAPI_Direct3D::current has to be set before a copy can be made, as format, device
 * and size limit come from it.
 */
#include "render/direct3d/LTexture_Direct3D.h"

#include <algorithm>

#include "engine3d/L3DWorld.h"
#include "engine3d/LAPICLBK.h"
#include "render/software/DirectDrawPacking.h"
#include "render/direct3d/D3DTexturePixels.h"
#include "render/direct3d/LRenderAPI_Direct3D.h"

LTexture_Direct3D::LTexture_Direct3D(L3DWorld* w, const char* n, LCLBKObject*) : LTexture(w, n, nullptr)
{
    cameraRenderer = nullptr;
}

LTexture_Direct3D::~LTexture_Direct3D() { LTexture_Direct3D::ReleaseRendererData(); }

LRenderAPICLBK* LTexture_Direct3D::GetCurrentRenderer() const { return LRenderAPI_Direct3D::current; }

int32_t LTexture_Direct3D::GetBitsPerPixel() const
{
    LD3DTextureFormat f;
    if (ChooseFormat(f))
        return int32_t(f.depth);
    if (bitsPerPixel)
        return int32_t(bitsPerPixel);
    return world ? world->QueryTextureFormat() : 0;
}

void LTexture_Direct3D::SetPixels(uint8_t* p, int32_t pitch, uint8_t* alpha, int32_t alphaPitch, int32_t w, int32_t h,
                                  uint32_t owns, int32_t bits, const LogPalette* palette)
{
    LTexture::SetPixels(p, pitch, alpha, alphaPitch, w, h, owns, bits, palette);
    FitToRenderer(nullptr);
    ReleaseRendererData();
}

// on counts as a truth value, so 2 equals a flag already set. The choice of format depends on the
// key, which is why the old copy goes before the change and Reload follows it.
void LTexture_Direct3D::SetTransparentColor(int on, uint32_t colour)
{
    if ((on != 0) == ((flags & kTextureColourKey) != 0) && colour == keyColour)
        return;
    ReleaseRendererData();
    LTexture::SetTransparentColor(on, colour);
    Reload();
}

// cameraRenderer is left alone: it can outlast the surface and serve the next one.
void LTexture_Direct3D::ReleaseRendererData()
{
    surface.reset();
    alphaMask = 0;
}

// An alpha plane outranks opacity, and opacity outranks the key. With both a plane and a key, full
// alpha is tried, then opaque, and one-bit alpha is not considered.
int LTexture_Direct3D::ChooseFormat(LD3DTextureFormat& out) const
{
    LRenderAPI_Direct3D* r = LRenderAPI_Direct3D::current;
    if (!r)
        return 0;
    const int32_t d = world ? world->QueryTextureFormat() : 16;
    static const uint8_t kAlphaPlane[] = {kD3DFormatFullAlpha, kD3DFormatOpaque};
    static const uint8_t kPlain[] = {kD3DFormatOpaque};
    static const uint8_t kTranslucent[] = {kD3DFormatFullAlpha, kD3DFormatOneBitAlpha, kD3DFormatOpaque};
    static const uint8_t kKeyed[] = {kD3DFormatOneBitAlpha, kD3DFormatFullAlpha, kD3DFormatOpaque};
    const uint8_t* order;
    size_t n;
    if (GetAlphaPlane()) {
        order = kAlphaPlane;
        n = 2;
    } else if (opacity < 255) {
        order = kTranslucent;
        n = 3;
    } else if (flags & kTextureColourKey) {
        order = kKeyed;
        n = 3;
    } else {
        order = kPlain;
        n = 1;
    }
    for (size_t i = 0; i < n; ++i)
        if (r->FindTextureFormat(order[i], out, d))
            return 1;
    return 0;
}

namespace {

// 300 becomes 512, 256 stays, and 0 gives 1. The second test stops at the top bit, where another
// shift would give 0 and the loop would not end.
uint32_t NextPowerOfTwo(uint32_t v)
{
    uint32_t p = 1;
    while (p < v && p < 0x80000000u)
        p <<= 1;
    return p;
}

// The surface size the device's texture caps ask for; false when the caps cannot be read.
bool SurfaceSize(LD3DDevice& device, uint32_t& w, uint32_t& h)
{
    LD3DDeviceDesc hw, sw;
    if (device.GetCaps(hw, sw) < 0)
        return false;
    const uint32_t caps = hw.flags ? hw.textureCaps : sw.textureCaps;
    if (caps & d3d::kTexCapsPow2) {
        w = NextPowerOfTwo(w);
        h = NextPowerOfTwo(h);
    }
    // Applied after the rounding, so that the larger side is already a power of two where that is
    // asked: 100 by 300 becomes 128 by 512, then 512 by 512.
    if (caps & d3d::kTexCapsSquareOnly)
        w = h = w > h ? w : h;
    return true;
}

}  // namespace

int32_t LTexture_Direct3D::Upload()
{
    if (camera) {
        AllocateRenderTarget(camera, bufferRowLength, bufferRows, int32_t(bitsPerPixel));
        return 1;
    }
    if (width == 0 || height == 0)
        return 1;
    ReleaseRendererData();
    LRenderAPI_Direct3D* r = LRenderAPI_Direct3D::current;
    FitToRenderer(r);
    if (!r || !r->device)
        return d3d::kErrFail;
    LD3DTextureRequest request;
    request.width = uint32_t(bufferRowLength);
    request.height = uint32_t(bufferRows);
    request.mipLevels = (r->features & 0x1000) ? 4 : 0;
    if (!SurfaceSize(*r->device, request.width, request.height))
        return d3d::kErrFail;
    LD3DTextureFormat format;
    // WriteTexturePixels is told a single depth, the image's, so the format has to have the same
    // one.
    if (!ChooseFormat(format) || format.depth != bitsPerPixel)
        return 0;
    const bool formatAlpha = (format.pixelFormat.flags & d3d::kPfAlphaPixels) != 0;
    // The smaller levels are filled by ScaleImage, which is given no alpha plane, key or opacity;
    // a format with alpha therefore gets no mip levels.
    if (formatAlpha)
        request.mipLevels = 0;
    request.format = format.pixelFormat;
    surface = r->device->CreateTexture(request);
    if (!surface)
        return 0;
    LD3DLockedRect top;
    const bool locked = surface->Lock(0, top);
    surface->RemoveSourceKey();
    if (!locked) {
        // No copy is kept, so that the next use tries again.
        ReleaseRendererData();
        return 0;
    }
    if (bufferRowLength == 0 || bufferRows == 0) {
        surface->Unlock(0);
        return 1;
    }
    alphaMask = format.pixelFormat.alphaMask & 0xFFFF;
    LD3DPixelSource src;
    src.pixels = pixels;
    src.pitch = bufferPitch;
    src.width = uint32_t(bufferRowLength);
    src.height = uint32_t(bufferRows);
    src.depth = bitsPerPixel;
    src.alpha = GetAlphaPlane();
    src.alphaPitch = alphaRowPitch;
    src.opacity = opacity;
    src.keyOn = (flags & kTextureColourKey) != 0;
    src.key = keyColour;
    WriteTexturePixels(src, alphaMask, formatAlpha, top.bits, top.pitch);
    if (request.mipLevels && !formatAlpha) {
        uint32_t level = 1;
        uint32_t lw = uint32_t(width) / 2, lh = uint32_t(height) / 2;
        for (int i = 0; i < 4; ++i) {
            if (level <= surface->MipLevelCount()) {
                LD3DLockedRect mip;
                if (surface->Lock(level, mip)) {
                    if (mip.bits && pixels)
                        ScaleImage(mip.bits, lw, lh, mip.pitch, pixels, uint32_t(width), uint32_t(height), bufferPitch,
                                   int32_t(bitsPerPixel));
                    surface->Unlock(level);
                    ++level;
                }
            }
            // A side stops at 1 instead of reaching 0: an 8 by 2 image gives 4 by 1, 2 by 1, then
            // 1 by 1 twice.
            lw = lw > 1 ? lw / 2 : 1;
            lh = lh > 1 ? lh / 2 : 1;
        }
    }
    surface->Unlock(0);
    return 1;
}

void LTexture_Direct3D::AllocateRenderTarget(L3DCamera* c, int32_t w, int32_t h, int32_t)
{
    ReleaseRendererData();
    LD3DTextureFormat format;
    LRenderAPI_Direct3D* r = LRenderAPI_Direct3D::current;
    if (!r || !ChooseFormat(format))
        return;
    // Negative sizes become 0 before the cast, which would turn -1 into over four billion. The
    // renderer's size is the limit because frames are drawn in its render target and then copied:
    // 1024 by 768 on an 800 by 600 renderer gives 800 by 600.
    const uint32_t tw = std::min(uint32_t(std::max(w, 0)), r->width);
    const uint32_t th = std::min(uint32_t(std::max(h, 0)), r->height);
    const uint32_t d = format.depth;
    // No pixel buffer: the renderer's frames land in the surface.
    LTexture::SetPixels(nullptr, MemoryRowPitch(d, tw), nullptr, 0, int32_t(tw), int32_t(th), 1, int32_t(d), nullptr);
    bufferRowLength = int32_t(tw);
    // Set before the device test, so that a later Upload comes back here to make the surface.
    camera = c;
    if (!r->device)
        return;
    LD3DTextureRequest request;
    request.width = tw;
    request.height = th;
    if (!SurfaceSize(*r->device, request.width, request.height))
        return;
    request.format = format.pixelFormat;
    request.renderTarget = true;
    surface = r->device->CreateTexture(request);
    if (!surface || cameraRenderer || !world || !world->GetDriver())
        return;
    cameraRenderer = world->GetDriver()->CreateRenderer(world);
    if (!cameraRenderer)
        return;
    // The texture itself is the target; RenderMemoryFrame casts it back and copies the finished
    // frame into surface.
    cameraRenderer->InitDisplay(int32_t(tw), int32_t(th), kRenderClear | kRenderMemory | kRenderZBuffer, int32_t(d), 0, this);
    cameraRenderer->AttachCamera(c);
}
