/*
 * Carries the portable device and texture calls over to the Direct3D 6 COM interfaces. The
 * portable numbers are meant to equal the platform's, which the compile-time checks test on a
 * selection, so they are passed on by a cast; formats and device descriptions are copied field by
 * field. The device keeps references to the Direct3D and DirectDraw objects from which it creates
 * its viewport, material and textures, and a texture holds its whole mip chain. Clear does nothing
 * until CreateViewport has made a viewport.
 */
#include "render/direct3d/win32/D3DDeviceWin32.h"

#include <cstring>

// The portable numbers are the platform's.
static_assert(d3d::kZEnable == uint32_t(D3DRENDERSTATE_ZENABLE) && d3d::kFlushBatch == uint32_t(D3DRENDERSTATE_FLUSHBATCH) &&
              d3d::kTextureFactor == uint32_t(D3DRENDERSTATE_TEXTUREFACTOR) && d3d::kColorKeyEnable == uint32_t(D3DRENDERSTATE_COLORKEYENABLE) &&
              d3d::kRangeFogEnable == uint32_t(D3DRENDERSTATE_RANGEFOGENABLE) && d3d::kFogTableMode == uint32_t(D3DRENDERSTATE_FOGTABLEMODE));
static_assert(d3d::kMaxAnisotropy == uint32_t(D3DTSS_MAXANISOTROPY) && d3d::kTexCoordIndex == uint32_t(D3DTSS_TEXCOORDINDEX) &&
              d3d::kAddress == uint32_t(D3DTSS_ADDRESS) && d3d::kMipFilter == uint32_t(D3DTSS_MIPFILTER));
static_assert(d3d::kOpBlendFactorAlpha == uint32_t(D3DTOP_BLENDFACTORALPHA) && d3d::kOpAddSigned == uint32_t(D3DTOP_ADDSIGNED) &&
              d3d::kArgTexture == uint32_t(D3DTA_TEXTURE) && d3d::kArgCurrent == uint32_t(D3DTA_CURRENT));
static_assert(d3d::kMinAnisotropic == uint32_t(D3DTFN_ANISOTROPIC) && d3d::kMagAnisotropic == uint32_t(D3DTFG_ANISOTROPIC) &&
              d3d::kMipLinear == uint32_t(D3DTFP_LINEAR) && d3d::kMipPoint == uint32_t(D3DTFP_POINT));
static_assert(d3d::kLightFogDensity == uint32_t(D3DLIGHTSTATE_FOGDENSITY) && d3d::kLightMaterial == uint32_t(D3DLIGHTSTATE_MATERIAL));
static_assert(d3d::kDoNotClip == uint32_t(D3DDP_DONOTCLIP) && d3d::kDoNotLight == uint32_t(D3DDP_DONOTLIGHT) &&
              d3d::kDoNotUpdateExtents == uint32_t(D3DDP_DONOTUPDATEEXTENTS));
static_assert(d3d::kClearStencil == uint32_t(D3DCLEAR_STENCIL) && d3d::kPfZBuffer == uint32_t(DDPF_ZBUFFER) &&
              d3d::kPfAlphaPixels == uint32_t(DDPF_ALPHAPIXELS) && d3d::kPfFourCC == uint32_t(DDPF_FOURCC));
static_assert(d3d::kRasterWBuffer == uint32_t(D3DPRASTERCAPS_WBUFFER) && d3d::kRasterZBufferLessHsr == uint32_t(D3DPRASTERCAPS_ZBUFFERLESSHSR) &&
              d3d::kTexCapsSquareOnly == uint32_t(D3DPTEXTURECAPS_SQUAREONLY) && d3d::kTexOpBlendFactorAlpha == uint32_t(D3DTEXOPCAPS_BLENDFACTORALPHA));
static_assert(d3d::kErrUnsupportedColorOperation == int32_t(D3DERR_UNSUPPORTEDCOLOROPERATION));
// GetCaps receives this size in dwSize and learns from it which layout to fill; the structure's
// size depends on the interface version the headers are set to.
static_assert(sizeof(D3DDEVICEDESC) == 252, "the Direct3D 6 device description");

// Depth formats convert too: in DDPIXELFORMAT the z-buffer bit depth shares its storage with
// dwRGBBitCount, so bitCount is 16 for a 16-bit z-buffer.
LD3DPixelFormat ToPortable(const DDPIXELFORMAT& f)
{
    LD3DPixelFormat p;
    p.flags = f.dwFlags;
    p.fourCC = f.dwFourCC;
    p.bitCount = f.dwRGBBitCount;
    p.redMask = f.dwRBitMask;
    p.greenMask = f.dwGBitMask;
    p.blueMask = f.dwBBitMask;
    p.alphaMask = f.dwRGBAlphaBitMask;
    return p;
}

DDPIXELFORMAT ToPlatform(const LD3DPixelFormat& p)
{
    DDPIXELFORMAT f = {};
    f.dwSize = sizeof f;
    f.dwFlags = p.flags;
    f.dwFourCC = p.fourCC;
    f.dwRGBBitCount = p.bitCount;
    f.dwRBitMask = p.redMask;
    f.dwGBitMask = p.greenMask;
    f.dwBBitMask = p.blueMask;
    f.dwRGBAlphaBitMask = p.alphaMask;
    return f;
}

// Raster and texture capabilities come from the triangle set; those for lines are not carried
// over. A flags value of 0 is kept, as callers take it to mean an empty description.
LD3DDeviceDesc ToPortable(const D3DDEVICEDESC& d)
{
    LD3DDeviceDesc p;
    p.flags = d.dwFlags;
    p.rasterCaps = d.dpcTriCaps.dwRasterCaps;
    p.textureCaps = d.dpcTriCaps.dwTextureCaps;
    p.textureOpCaps = d.dwTextureOpCaps;
    p.maxSimultaneousTextures = d.wMaxSimultaneousTextures;
    p.minTextureWidth = d.dwMinTextureWidth;
    p.minTextureHeight = d.dwMinTextureHeight;
    p.maxTextureWidth = d.dwMaxTextureWidth;
    p.maxTextureHeight = d.dwMaxTextureHeight;
    return p;
}

// Collects the mip chain from the top surface down, so that a level number is an index into
// m_levels. The walk ends when a surface has no smaller one attached; a texture without mip levels
// keeps just its top.
D3DTextureSurfaceWin32::D3DTextureSurfaceWin32(ComRef<IDirectDrawSurface4> top, ComRef<IDirect3DTexture2> texture)
    : m_texture(std::move(texture))
{
    IDirectDrawSurface4* level = top.Get();
    m_levels.push_back(std::move(top));
    for (;;) {
        DDSCAPS2 caps = {};
        caps.dwCaps = DDSCAPS_TEXTURE | DDSCAPS_MIPMAP;
        IDirectDrawSurface4* next = nullptr;
        if (FAILED(level->GetAttachedSurface(&caps, &next)) || !next)
            break;
        // GetAttachedSurface has already added a reference, which the ComRef takes over without
        // another AddRef.
        m_levels.emplace_back(next);
        level = next;
    }
}

// Locks the whole level and leaves out unchanged on failure. The pitch is the byte distance
// between rows and can exceed a row's own bytes, so rows have to be stepped by it. A successful
// call needs an Unlock of the same level.
bool D3DTextureSurfaceWin32::Lock(uint32_t level, LD3DLockedRect& out)
{
    if (level >= m_levels.size())
        return false;
    DDSURFACEDESC2 desc = {};
    desc.dwSize = sizeof desc;
    if (FAILED(m_levels[level]->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr)))
        return false;
    out.bits = static_cast<uint8_t*>(desc.lpSurface);
    out.pitch = int32_t(desc.lPitch);
    return true;
}

void D3DTextureSurfaceWin32::Unlock(uint32_t level)
{
    if (level < m_levels.size())
        m_levels[level]->Unlock(nullptr);
}

void D3DTextureSurfaceWin32::RemoveSourceKey() { m_levels.front()->SetColorKey(DDCKEY_SRCBLT, nullptr); }

D3DDeviceWin32::D3DDeviceWin32(ComRef<IDirect3DDevice3> device, ComRef<IDirect3D3> d3d, ComRef<IDirectDraw4> dd)
    : m_device(std::move(device)), m_d3d(std::move(d3d)), m_dd(std::move(dd))
{
}

// The device still lists the viewport, so it is taken out while both references are held; the
// members release theirs afterwards.
D3DDeviceWin32::~D3DDeviceWin32()
{
    if (m_viewport)
        m_device->DeleteViewport(m_viewport.Get());
}

void D3DDeviceWin32::SetRenderState(uint32_t state, uint32_t value)
{
    m_device->SetRenderState(D3DRENDERSTATETYPE(state), value);
}

void D3DDeviceWin32::SetLightState(uint32_t state, uint32_t value)
{
    m_device->SetLightState(D3DLIGHTSTATETYPE(state), value);
}

void D3DDeviceWin32::SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value)
{
    m_device->SetTextureStageState(stage, D3DTEXTURESTAGESTATETYPE(type), value);
}

// The cast relies on the texture having come from CreateTexture of this class. Null empties the
// stage.
int32_t D3DDeviceWin32::SetTexture(uint32_t stage, LD3DTextureSurface* texture)
{
    auto* t = static_cast<D3DTextureSurfaceWin32*>(texture);
    return int32_t(m_device->SetTexture(stage, t ? t->Texture() : nullptr));
}

int32_t D3DDeviceWin32::ValidateDevice()
{
    DWORD passes = 0;
    return int32_t(m_device->ValidateDevice(&passes));
}

int32_t D3DDeviceWin32::GetCaps(LD3DDeviceDesc& hardware, LD3DDeviceDesc& emulation)
{
    D3DDEVICEDESC hw = {}, sw = {};
    hw.dwSize = sw.dwSize = sizeof hw;
    const HRESULT hr = m_device->GetCaps(&hw, &sw);
    if (FAILED(hr))
        return int32_t(hr);
    hardware = ToPortable(hw);
    emulation = ToPortable(sw);
    return 0;
}

namespace {

// Carries the portable callback through the platform's single context pointer. It can live on the
// stack of EnumTextureFormats, because the walk finishes before that call returns.
struct FormatWalk {
    int (*take)(const LD3DPixelFormat*, void*);
    void* context;
};

HRESULT CALLBACK WalkFormat(DDPIXELFORMAT* format, void* context)
{
    auto* walk = static_cast<FormatWalk*>(context);
    if (!format)
        return D3DENUMRET_OK;
    const LD3DPixelFormat f = ToPortable(*format);
    // f lives only for this call, so take has to copy what it wants to keep. Nonzero goes on to
    // the next format, 0 ends the walk.
    return walk->take(&f, walk->context) ? D3DENUMRET_OK : D3DENUMRET_CANCEL;
}

}  // namespace

void D3DDeviceWin32::EnumTextureFormats(int (*take)(const LD3DPixelFormat*, void*), void* context)
{
    FormatWalk walk{take, context};
    m_device->EnumTextureFormats(WalkFormat, &walk);
}

void D3DDeviceWin32::DrawPrimitive(uint32_t type, uint32_t fvf, const LRendererVertex* vertices, uint32_t count,
                                   uint32_t flags)
{
    m_device->DrawPrimitive(D3DPRIMITIVETYPE(type), fvf, const_cast<LRendererVertex*>(vertices), count, flags);
}

void D3DDeviceWin32::DrawIndexedPrimitive(uint32_t type, uint32_t fvf, const LRendererVertex* vertices,
                                          uint32_t vertexCount, const uint16_t* indices, uint32_t indexCount,
                                          uint32_t flags)
{
    m_device->DrawIndexedPrimitive(D3DPRIMITIVETYPE(type), fvf, const_cast<LRendererVertex*>(vertices), vertexCount,
                                   const_cast<WORD*>(indices), indexCount, flags);
}

// Begin, then Vertex for each point, then End form one drawing call and have to come in that
// order.
void D3DDeviceWin32::Begin(uint32_t type, uint32_t fvf, uint32_t flags)
{
    m_device->Begin(D3DPRIMITIVETYPE(type), fvf, flags);
}

void D3DDeviceWin32::Vertex(const LRendererVertex& vertex) { m_device->Vertex(const_cast<LRendererVertex*>(&vertex)); }

void D3DDeviceWin32::End() { m_device->End(0); }

int32_t D3DDeviceWin32::BeginScene() { return int32_t(m_device->BeginScene()); }

int32_t D3DDeviceWin32::EndScene() { return int32_t(m_device->EndScene()); }

void D3DDeviceWin32::Clear(uint32_t width, uint32_t height, uint32_t flags, uint32_t colour, float z)
{
    if (!m_viewport)
        return;
    // The rectangle starts at (0, 0) and its right and bottom edges are exclusive, so 640 and 480
    // cover columns 0 to 639 and rows 0 to 479.
    D3DRECT r = {};
    r.x2 = LONG(width);
    r.y2 = LONG(height);
    m_viewport->Clear2(1, &r, flags, colour, z, 0);
}

bool D3DDeviceWin32::CreateLightingMaterial()
{
    if (FAILED(m_d3d->CreateMaterial(m_material.Out(), nullptr)))
        return false;
    D3DMATERIAL m = {};
    m.dwSize = sizeof m;
    m.ambient.r = m.ambient.g = m.ambient.b = 1.0f;
    m_material->SetMaterial(&m);
    // The handle belongs to this device, and m_material keeps the material alive while the light
    // state refers to it.
    D3DMATERIALHANDLE handle = 0;
    m_material->GetHandle(m_device.Get(), &handle);
    m_device->SetLightState(D3DLIGHTSTATE_MATERIAL, handle);
    m_device->SetLightState(D3DLIGHTSTATE_AMBIENT, 0);
    return true;
}

bool D3DDeviceWin32::CreateViewport(uint32_t width, uint32_t height)
{
    // A viewport has to be added to the device before its data can be set. If that fails it is
    // dropped, so the destructor does not delete one the device never had; after a failure further
    // down it stays added, and the destructor removes it.
    if (FAILED(m_d3d->CreateViewport(m_viewport.Out(), nullptr)) || FAILED(m_device->AddViewport(m_viewport.Get()))) {
        m_viewport.Reset();
        return false;
    }
    D3DVIEWPORT2 v = {};
    v.dwSize = sizeof v;
    v.dwWidth = width;
    v.dwHeight = height;
    v.dvClipWidth = float(width);
    v.dvClipHeight = float(height);
    v.dvMinZ = 0.0f;
    v.dvMaxZ = 1.0f;
    return SUCCEEDED(m_viewport->SetViewport2(&v)) && SUCCEEDED(m_device->SetCurrentViewport(m_viewport.Get()));
}

// Makes one of three kinds: a render target, a managed texture with mip levels, or a managed one
// without. renderTarget is tested first, so mipLevels is ignored for a target.
std::unique_ptr<LD3DTextureSurface> D3DDeviceWin32::CreateTexture(const LD3DTextureRequest& request)
{
    DDSURFACEDESC2 desc = {};
    desc.dwSize = sizeof desc;
    desc.dwWidth = request.width;
    desc.dwHeight = request.height;
    desc.ddpfPixelFormat = ToPlatform(request.format);
    if (request.renderTarget) {
        desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT;
        // A managed texture leaves its placement to Direct3D and may not name video memory, so a
        // target goes without management.
        desc.ddsCaps.dwCaps = DDSCAPS_TEXTURE | DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM;
    } else if (request.mipLevels) {
        desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT | DDSD_TEXTURESTAGE | DDSD_MIPMAPCOUNT;
        // DDSCAPS_COMPLEX lets one call create the whole chain of attached surfaces, which the
        // D3DTextureSurfaceWin32 constructor then walks.
        desc.ddsCaps.dwCaps = DDSCAPS_TEXTURE | DDSCAPS_MIPMAP | DDSCAPS_COMPLEX;
        desc.ddsCaps.dwCaps2 = DDSCAPS2_TEXTUREMANAGE;
        desc.dwMipMapCount = request.mipLevels;
    } else {
        desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT | DDSD_TEXTURESTAGE;
        desc.ddsCaps.dwCaps = DDSCAPS_TEXTURE;
        desc.ddsCaps.dwCaps2 = DDSCAPS2_TEXTUREMANAGE;
    }
    ComRef<IDirectDrawSurface4> surface;
    if (FAILED(m_dd->CreateSurface(&desc, surface.Out(), nullptr)))
        return nullptr;
    ComRef<IDirect3DTexture2> texture;
    if (FAILED(surface->QueryInterface(IID_IDirect3DTexture2, reinterpret_cast<void**>(texture.Out()))))
        return nullptr;
    return std::make_unique<D3DTextureSurfaceWin32>(std::move(surface), std::move(texture));
}
