// Opening and closing the Direct3D objects, mode changes, and the frame with its presentation
// and overlays.
#include <mutex>

#include "engine3d/L3DCamera.h"
#include "engine3d/L3DWorld.h"
#include "engine3d/LBaseTexture.h"
#include "engine3d/RendererLock.h"
#include "render/direct3d/LAPI_Direct3D.h"
#include "render/direct3d/D3DColour.h"
#include "render/direct3d/LRenderAPI_Direct3D.h"
#include "render/direct3d/LTexture_Direct3D.h"

using namespace d3d;

namespace {

// Open statuses.
enum : int {
    kD3DNoCooperation = 19,
    kD3DNoDevice = 20,
    kD3DNoDeviceData = 21,
    kD3DNoZBuffer = 22,
    kD3DDeviceFailed = 23,
    kD3DNoViewport = 24,
};

// Depths 15 and 16 take two bytes and anything over 24 takes four, so a row of 640 pixels needs
// 1280 bytes at depth 15 and 1920 at depth 24.
uint32_t BytesPerPixel(uint32_t d) { return d == 8 ? 1 : d <= 16 ? 2 : d == 24 ? 3 : 4; }

struct DepthSearch {
    LD3DPixelFormat* wanted;
    bool copied;
};

// The first plain 16-bit depth format, else the last plain one; stencil formats pass.
int TakeDepthFormat(const LD3DPixelFormat* format, void* context)
{
    auto* search = static_cast<DepthSearch*>(context);
    if (!format || !search)
        return 0;
    if (format->flags != kPfZBuffer)
        return 1;
    *search->wanted = *format;
    search->copied = true;
    // 0 ends the search. Offered 24, 32, 16 and 24 bits, it copies 24, overwrites it with 32, then
    // with 16, and stops before the last.
    return format->bitCount == 16 ? 0 : 1;
}

}  // namespace

// The id is compared before the cast, so a driver of another kind yields null. CreateSurfaces and
// the other steps of Open dereference the result without a test and rely on Open having made it.
LAPI_Direct3D* LRenderAPI_Direct3D::Driver() const
{
    return driver && driver->GetId() == 0x44335844 ? static_cast<LAPI_Direct3D*>(driver) : nullptr;
}

// Builds the Direct3D objects in the order they depend on each other: surfaces, device
// description, z-buffer, device, viewport, and last the textures' copies. A failing step returns
// its own status and leaves what was made so far in the members, where Close releases it.
int LRenderAPI_Direct3D::Open()
{
    if (!target)
        return kRenderNoWindow;
    current = this;
    // A memory-only renderer makes no surfaces or device; RenderMemoryFrame borrows those of the
    // current renderer.
    if (modeFlags & kRenderMemory)
        return kRenderOk;
    LAPI_Direct3D* d = Driver();
    if (!d || !d->system)
        return kD3DNoCooperation;
    const bool fullScreen = (modeFlags & kRenderFullScreen) != 0;
    if (d->system->SetCooperativeLevel(target, fullScreen ? 0x813u : 0x808u) < 0)
        return kD3DNoCooperation;
    if (!CreateSurfaces(!(modeFlags & kRenderWindowed)))
        return kD3DNoCooperation;
    const LDeviceInfo* info = displayDriver ? displayDriver->defaultDevice : nullptr;
    const auto* data = info ? reinterpret_cast<const LD3DDeviceData*>(info->data) : nullptr;
    if (!data)
        return kD3DNoDeviceData;
    if (!FindDeviceAndDepthFormat(*data))
        return kD3DNoDevice;
    // Direct3D wants the z-buffer attached to the render target before a device is created on that
    // target.
    if ((modeFlags & kRenderZBuffer) && !CreateZBuffer())
        return kD3DNoZBuffer;
    if (!CreateDevice(*data))
        return kD3DDeviceFailed;
    if (!device->CreateViewport(width, height))
        return kD3DNoViewport;
    SetTextureFormat(depth);
    if (world && world->textures)
        world->textures->ReloadAll();
    return kRenderOk;
}

// Gives renderTarget its surface. Full screen, it is the back buffer of a flipping primary, after
// a change of display mode; in a window, it is a separate surface that EndFrame copies to the
// primary through a clipper.
bool LRenderAPI_Direct3D::CreateSurfaces(bool fullScreen)
{
    LAPI_Direct3D& d = *Driver();
    LD3DSystem& sys = *d.system;
    const uint32_t size[2] = {width, height};
    const LDeviceInfo* info = displayDriver ? displayDriver->defaultDevice : nullptr;
    // The driver holds one primary surface for its renderers: the first creates it, later ones
    // take a share, and flipping then has no effect. usesPrimary makes Close give the share back
    // once.
    auto takePrimary = [&](bool flipping) {
        if (d.primary) {
            d.SharePrimarySurface(d.primary.get());
        } else {
            std::unique_ptr<LD3DObject> p = sys.CreatePrimary(flipping);
            if (!p)
                return false;
            d.SharePrimarySurface(std::move(p));
        }
        usesPrimary = true;
        return true;
    };
    if (fullScreen) {
        LDisplayModeInfo* mode = d.FindClosestMode(size, displayDriver, info, 0, depth);
        // A 15-bit request whose closest mode has another depth is searched again as 16-bit, and
        // depth stays 16 from here on. The pitch is two bytes a pixel either way.
        if (depth == 15 && mode && mode->depth != 15) {
            depth = 16;
            mode = d.FindClosestMode(size, displayDriver, info, 0, depth);
        }
        if (!mode || sys.SetDisplayMode(mode->width, mode->height, depth) < 0)
            return false;
        // The mode found may differ from the size asked for. Asked for 700 by 500 and given 800 by
        // 600, the renderer becomes 800 by 600, and the z-buffer and viewport made later follow
        // it.
        width = mode->width;
        height = mode->height;
        displayMode = mode;
        if (!takePrimary(true))
            return false;
        renderTarget = sys.GetBackBuffer(*d.primary);
        if (!renderTarget)
            return false;
        SetPitch(int32_t(width * BytesPerPixel(depth)));
        return true;
    }
    if (!takePrimary(false))
        return false;
    clipper = sys.CreateClipper(target);
    if (!clipper || sys.SetClipper(*d.primary, *clipper) < 0)
        return false;
    renderTarget = sys.CreateRenderTarget(width, height);
    if (!renderTarget)
        return false;
    SetPitch(int32_t(width * BytesPerPixel(depth)));
    displayMode = d.FindClosestMode(size, displayDriver, info, 0, depth);
    return true;
}

bool LRenderAPI_Direct3D::FindDeviceAndDepthFormat(const LD3DDeviceData& data)
{
    LD3DSystem& sys = *Driver()->system;
    LD3DDeviceDesc hw, sw;
    if (sys.FindDevice(data.guid, hw, sw) < 0)
        return false;
    zInVideoMemory = hw.flags != 0;
    // Zero flags mark an empty hardware description; the emulation's one is then used, and
    // zInVideoMemory is false.
    deviceDesc = hw.flags ? hw : sw;
    zFormat = LD3DPixelFormat{};
    zFormat.flags = kPfZBuffer;
    zFormat.bitCount = 16;
    DepthSearch search{&zFormat, false};
    sys.EnumZBufferFormats(data.guid, TakeDepthFormat, &search);
    return search.copied;
}

bool LRenderAPI_Direct3D::CreateZBuffer()
{
    // Such a device removes hidden surfaces without a z-buffer, so success is reported with
    // zBuffer left null.
    if (deviceDesc.rasterCaps & kRasterZBufferLessHsr)
        return true;
    wBufferCapable = 0;
    DisableFeature(0x200);
    EnableFeature(0x100);
    wBufferCapable = (deviceDesc.rasterCaps & kRasterWBuffer) ? 1 : 0;
    LD3DSystem& sys = *Driver()->system;
    zBuffer = sys.CreateZBuffer(width, height, zInVideoMemory, zFormat);
    return zBuffer && sys.AttachZBuffer(*renderTarget, *zBuffer) >= 0;
}

bool LRenderAPI_Direct3D::CreateDevice(const LD3DDeviceData& data)
{
    LD3DSystem& sys = *Driver()->system;
    if (sys.DesktopBits() <= 8)
        return false;
    std::unique_ptr<LD3DDevice> made = sys.CreateDevice(&data.guid, *renderTarget);
    if (!made)
        made = sys.CreateDevice(nullptr, *renderTarget);
    if (!made)
        return false;
    device = std::make_unique<LD3DBatchingDevice>(std::move(made));
    if (!device->CreateLightingMaterial())
        return false;
    device->SetRenderState(kCullMode, kCullNone);
    // A new device knows nothing of the features in force, so 2 and 4 are set explicitly either
    // way, while 8 and 16 are touched only when on.
    for (uint32_t f : {2u, 4u}) {
        if (features & f)
            EnableFeature(f);
        else
            DisableFeature(f);
    }
    EnableFeature(0x400);
    if (features & 8)
        EnableFeature(8);
    if (features & 16)
        EnableFeature(16);
    device->SetRenderState(kDitherEnable, kTrue);
    device->SetRenderState(kAlphaBlendEnable, kFalse);
    device->SetRenderState(kSpecularEnable, kFalse);
    SetDepthStates();
    device->SetTextureStageState(0, kAddress, kAddressWrap);
    device->SetTextureStageState(1, kAddress, kAddressWrap);
    ReadDeviceCaps();
    return true;
}

// Texture copies go before the device that made them, and the device before the z-buffer and
// target it draws with. A second call finds the pointers null and usesPrimary false, so the share
// in the primary is not released twice.
void LRenderAPI_Direct3D::Close()
{
    if (world && world->textures)
        world->textures->ReleaseRendererData();
    cachedTexture = nullptr;
    device.reset();
    zBuffer.reset();
    renderTarget.reset();
    clipper.reset();
    if (usesPrimary) {
        if (LAPI_Direct3D* d = Driver())
            d->ReleasePrimarySurface();
        usesPrimary = false;
    }
}

// Rebuilds the renderer with new settings; an argument equal to kKeepMode leaves that setting
// alone. SetMode(kKeepMode, 800, 600, kKeepMode) keeps flags and depth and reopens at 800 by 600.
// The window is restyled first, then the old objects go, then InitDisplay runs with the merged
// values.
int LRenderAPI_Direct3D::SetMode(uint32_t flags, int32_t w, int32_t h, int32_t d)
{
    if (modeFlags & kRenderMemory)
        return kRenderMemoryOnly;
    if (d == kKeepMode)
        d = depth;
    bool kindChanged = false;
    LAPI_Direct3D* api = Driver();
    LD3DSystem* sys = api ? api->system.get() : nullptr;
    if (flags != uint32_t(kKeepMode)) {
        if ((modeFlags & kRenderFullScreen) && (flags & kRenderWindowed)) {
            if (sys) {
                sys->RestoreDisplayMode();
                if (savedWindowStyle != -1)
                    sys->SetWindowStyle(target, savedWindowStyle);
            }
            kindChanged = true;
        } else if ((modeFlags & kRenderWindowed) && (flags & kRenderFullScreen)) {
            if (sys) {
                // Has to be read before the next line overwrites the style; the way back to a
                // window restores it.
                savedWindowStyle = sys->GetWindowStyle(target);
                sys->SetWindowStyle(target, int32_t(0x86000000u));
            }
            kindChanged = true;
        } else if (flags & kRenderStencil) {
            kindChanged = true;
            if (!(modeFlags & kRenderZBuffer))
                flags |= kRenderZBuffer;
        }
    }
    Close();
    if (w != kKeepMode)
        width = uint32_t(w);
    if (h != kKeepMode)
        height = uint32_t(h);
    if (flags != uint32_t(kKeepMode))
        modeFlags = flags;
    depth = uint8_t(d);
    const uint32_t kept = features;
    const int status = InitDisplay(int32_t(width), int32_t(height), modeFlags, depth, background, target);
    features = kept;
    if (kindChanged) {
        SetTextureFormat(depth);
        if (world && world->textures)
            world->textures->ReloadAll();
    }
    return status;
}

int LRenderAPI_Direct3D::SwitchFullScreen(int windowed)
{
    if (modeFlags & kRenderMemory)
        return kRenderMemoryOnly;
    return LRenderAPICLBK::SwitchFullScreen(windowed);
}

// Opens a scene again after an overlay method ended one to change states. The caller has already
// tested device.
void LRenderAPI_Direct3D::RestartScene()
{
    if (device->BeginScene() < 0)
        return;
    spritesInScene = 0;
    ColourKeyOff();
    ResetBlend();
}

void LRenderAPI_Direct3D::RenderFrame()
{
    // Recursive, so a memory-only renderer can run its frame on the same thread while another
    // frame holds the lock.
    std::lock_guard<std::recursive_mutex> lock(RendererLock());
    if (modeFlags & kRenderMemory) {
        RenderMemoryFrame();
        return;
    }
    if (!device)
        return;
    // Textures find their format and device through current, so it must name this renderer before
    // the camera draws.
    current = this;
    BeginFrame();
    if (modeFlags & kRenderZBuffer)
        SetDepthStates();
    ApplyFrameFilters(features);
    if (device->BeginScene() < 0)
        return;
    spritesInScene = 0;
    ColourKeyOff();
    ResetBlend();
    if (camera) {
        SetCullMode(camera);
        camera->RenderWorld(*this);
    }
    // The batching device may still hold primitives, which have to be drawn while the scene is
    // open.
    device->SetRenderState(kFlushBatch, 0);
    device->EndScene();
    EndFrame();
}

// Draws this renderer's camera with the device of the current renderer r, into r's render target,
// and copies the picture to the texture held in target. Camera, size, background and features are
// this renderer's; the clear flags are r's, because the buffers are.
void LRenderAPI_Direct3D::RenderMemoryFrame()
{
    LRenderAPI_Direct3D* r = current;
    if (!r || r == this || !r->device)
        return;
    LD3DDevice& d = *r->device;
    ResetStateCache();
    // background keeps its first component in the lowest byte: 0x332211 gives 0x11, 0x22 and 0x33
    // in argument order. With fog on, the fog colour replaces it, so that distant objects fade
    // into the backdrop.
    uint32_t colour = D3DArgb(0, background & 0xFF, (background >> 8) & 0xFF, (background >> 16) & 0xFF);
    if (FogOn()) {
        colour = D3DArgb(0, camera->fogColour[0], camera->fogColour[1], camera->fogColour[2]);
        SetFogStates(d);
        d.SetRenderState(kFogColor, colour);
    } else {
        d.SetRenderState(kFogEnable, kFalse);
    }
    uint32_t clear = 0;
    if (r->modeFlags & kRenderClear)
        clear |= kClearTarget;
    if (r->modeFlags & kRenderStencil)
        clear |= kClearStencil;
    if (r->modeFlags & kRenderZBuffer)
        clear |= kClearZBuffer;
    if (clear)
        d.Clear(width, height, clear, colour, (r->modeFlags & kRenderZBuffer) ? 1.0f : 0.0f);
    if (modeFlags & kRenderZBuffer)
        r->SetDepthStates();
    else
        d.SetRenderState(kZEnable, kFalse);
    // The current renderer's scene is suspended for this one.
    d.SetRenderState(kFlushBatch, 0);
    d.EndScene();
    if (d.BeginScene() >= 0) {
        r->spritesInScene = 0;
        r->ColourKeyOff();
        r->ResetBlend();
        if (camera) {
            r->SetCullMode(camera);
            r->ApplyFrameFilters(features);
            camera->RenderWorld(*r);
        }
        d.SetRenderState(kFlushBatch, 0);
        d.EndScene();
        auto* t = static_cast<LTexture_Direct3D*>(target);
        if (t && t->surface && r->renderTarget)
            t->surface->CopyFrom(*r->renderTarget, width, height);
    }
    // Reopened even if the scene above failed, so that r's interrupted frame can go on drawing.
    if (d.BeginScene() >= 0) {
        r->spritesInScene = 0;
        r->ColourKeyOff();
        r->ResetBlend();
    }
}

// Presents what the scene left in renderTarget: a flip in full screen, otherwise a copy to the
// primary. Statistics are drawn first, so they appear in the same picture.
void LRenderAPI_Direct3D::EndFrame()
{
    LAPI_Direct3D* d = Driver();
    if (!d || !d->system || !renderTarget || (modeFlags & kRenderMemory))
        return;
    LD3DSystem& sys = *d->system;
    if (modeFlags & kRenderStatistics) {
        char text[256];
        FrameStatistics(text, sizeof text, 1);
        sys.DrawStatistics(*renderTarget, text);
    }
    if (!d->primary)
        return;
    int32_t x = 0, y = 0;
    // The primary uses desktop coordinates: a client area starting at (100, 50) receives the image
    // there.
    if (modeFlags & kRenderWindowed)
        sys.ClientOrigin(target, x, y);
    if (modeFlags & kRenderFullScreen) {
        sys.Flip(*d->primary);
        return;
    }
    // A surface has one clipper, and with several users another renderer may have put its own
    // there.
    if (d->primaryUsers > 1 && clipper)
        sys.SetClipper(*d->primary, *clipper);
    d->WaitForVerticalBlank();
    sys.Blt(*d->primary, x, y, *renderTarget, width, height);
}

// Starts the overlay sequence, which SetOverlayDepthTest may continue and EndOverlay closes; each
// ends the open scene and starts another. Depth is cleared to 0 here, and the always-passing test
// then writes the depth of each overlay pixel.
void LRenderAPI_Direct3D::BeginOverlay()
{
    if (!device)
        return;
    device->SetRenderState(kFlushBatch, 0);
    device->EndScene();
    ResetStateCache();
    device->Clear(width, height, kClearZBuffer, 0, 0.0f);
    device->SetRenderState(kCullMode, kCullNone);
    device->SetRenderState(kZEnable, kTrue);
    device->SetRenderState(kZWriteEnable, kTrue);
    device->SetRenderState(kZFunc, kCmpAlways);
    device->SetRenderState(kFlushBatch, 0);
    overlayMode = 1;
    RestartScene();
}

void LRenderAPI_Direct3D::SetOverlayDepthTest()
{
    if (!device)
        return;
    device->SetRenderState(kFlushBatch, 0);
    device->EndScene();
    SetDepthStates();
    // Against the depths left since BeginOverlay, only pixels already covered can pass: over a
    // depth of 0.5 a value of 0.3 is drawn, while on an untouched pixel 0.3 is not less than 0.
    device->SetRenderState(kZFunc, kCmpLess);
    device->SetRenderState(kCullMode, kCullNone);
    device->SetRenderState(kFlushBatch, 0);
    RestartScene();
}

void LRenderAPI_Direct3D::EndOverlay()
{
    if (!device)
        return;
    overlayMode = 0;
    device->SetRenderState(kFlushBatch, 0);
    device->EndScene();
    SetDepthStates();
    // Depths written by the overlay would otherwise take part in later depth tests.
    ClearZBuffer();
    device->SetRenderState(kFlushBatch, 0);
    ResetStateCache();
    RestartScene();
}
