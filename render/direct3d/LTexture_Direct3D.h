// The texture of the Direct3D renderer: besides the image it keeps a copy on a texture surface
// of the current Direct3D renderer's device, in a format the device offers (opaque, one-bit or
// full alpha), made on first use and dropped when the image or its key changes.
#pragma once

#include <cstdint>
#include <memory>

#include "engine3d/LTexture.h"
#include "render/direct3d/LD3DDevice.h"

class LTexture_Direct3D : public LTexture {
public:
    // The callback object is not kept.
    LTexture_Direct3D(L3DWorld* world, const char* name, LCLBKObject* callback);
    ~LTexture_Direct3D() override;

    LRenderAPICLBK* GetCurrentRenderer() const override;
    int32_t GetBitsPerPixel() const override;
    void SetPixels(uint8_t* p, int32_t pitch, uint8_t* alpha, int32_t alphaPitch, int32_t w, int32_t h,
                   uint32_t owns, int32_t bits, const LogPalette* palette) override;
    // Nothing when the key's state and colour stay as they are.
    void SetTransparentColor(int on, uint32_t colour) override;
    void ReleaseRendererData() override;

    // The format of the first kind the current renderer offers, in the order the image's
    // alpha asks for; 0 when none.
    int ChooseFormat(LD3DTextureFormat& out) const;
    // Makes the copy: 1 when made (or nothing to copy), 0 when none could be, E_FAIL without
    // a device or its caps.
    int32_t Upload();
    // The surface a camera is drawn into, of the format's depth and at most the current
    // renderer's size, with a memory-only renderer of the world that draws the camera.
    void AllocateRenderTarget(L3DCamera* c, int32_t w, int32_t h, int32_t bits) override;

    std::unique_ptr<LD3DTextureSurface> surface;
    uint32_t alphaMask = 0;  // low 16 bits of the copy's format's alpha mask
};
