// The device seam over IDirect3DDevice3 with its viewport and lighting material, and texture
// surfaces over IDirectDrawSurface4 and IDirect3DTexture2.
#pragma once

#include <windows.h>
#include <ddraw.h>
#include <d3d.h>

#include <vector>

#include "render/direct3d/LD3DDevice.h"
#include "render/direct3d/win32/ComRef.h"

// Wraps the DirectX 6 COM interfaces behind the portable texture-surface and device interfaces, so
// callers deal only in LD3D types. A device keeps the Direct3D and DirectDraw objects beside its
// own interface and adds a viewport and a material through separate Create calls that report
// success. A texture surface holds its whole mip chain plus the texture interface used for
// binding. The conversion functions at the end carry pixel formats and capability records across
// the same boundary.
class D3DTextureSurfaceWin32 : public LD3DTextureSurface {
public:
    D3DTextureSurfaceWin32(ComRef<IDirectDrawSurface4> top, ComRef<IDirect3DTexture2> texture);
    bool Lock(uint32_t level, LD3DLockedRect& out) override;
    void Unlock(uint32_t level) override;
    // The top surface is not counted: four held surfaces give 3. The list must hold at least the
    // top one, since an empty list would wrap to 0xFFFFFFFF.
    uint32_t MipLevelCount() const override { return uint32_t(m_levels.size()) - 1; }
    void RemoveSourceKey() override;
    IDirect3DTexture2* Texture() const { return m_texture.Get(); }
    IDirectDrawSurface4* Surface() const { return m_levels.front().Get(); }

private:
    std::vector<ComRef<IDirectDrawSurface4>> m_levels;  // the top surface, then its mip levels
    ComRef<IDirect3DTexture2> m_texture;
};

class D3DDeviceWin32 : public LD3DDevice {
public:
    D3DDeviceWin32(ComRef<IDirect3DDevice3> device, ComRef<IDirect3D3> d3d, ComRef<IDirectDraw4> dd);
    ~D3DDeviceWin32() override;

    void SetRenderState(uint32_t state, uint32_t value) override;
    void SetLightState(uint32_t state, uint32_t value) override;
    void SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) override;
    int32_t SetTexture(uint32_t stage, LD3DTextureSurface* texture) override;
    int32_t ValidateDevice() override;
    int32_t GetCaps(LD3DDeviceDesc& hardware, LD3DDeviceDesc& emulation) override;
    void EnumTextureFormats(int (*take)(const LD3DPixelFormat*, void*), void* context) override;
    void DrawPrimitive(uint32_t type, uint32_t fvf, const LRendererVertex* vertices, uint32_t count,
                       uint32_t flags) override;
    void DrawIndexedPrimitive(uint32_t type, uint32_t fvf, const LRendererVertex* vertices, uint32_t vertexCount,
                              const uint16_t* indices, uint32_t indexCount, uint32_t flags) override;
    void Begin(uint32_t type, uint32_t fvf, uint32_t flags) override;
    void Vertex(const LRendererVertex& vertex) override;
    void End() override;
    int32_t BeginScene() override;
    int32_t EndScene() override;
    void Clear(uint32_t width, uint32_t height, uint32_t flags, uint32_t colour, float z) override;
    bool CreateLightingMaterial() override;
    bool CreateViewport(uint32_t width, uint32_t height) override;
    std::unique_ptr<LD3DTextureSurface> CreateTexture(const LD3DTextureRequest& request) override;

private:
    // Members are destroyed in reverse order, so the material and viewport references go before
    // the device they serve.
    ComRef<IDirect3DDevice3> m_device;
    ComRef<IDirect3D3> m_d3d;
    ComRef<IDirectDraw4> m_dd;
    ComRef<IDirect3DViewport3> m_viewport;
    ComRef<IDirect3DMaterial3> m_material;
};

// Pixel formats and descriptions in the portable records.
LD3DPixelFormat ToPortable(const DDPIXELFORMAT& f);
// CreateZBuffer sets the depth-buffer bit count itself after this conversion.
DDPIXELFORMAT ToPlatform(const LD3DPixelFormat& f);
LD3DDeviceDesc ToPortable(const D3DDEVICEDESC& d);
