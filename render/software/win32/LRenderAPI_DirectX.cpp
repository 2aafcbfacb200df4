/*
 * Presents software-rendered frames through DirectDraw, or leaves them in a texture in memory
 * mode, where target is an LTexture instead of a window. Open sets the cooperative level and
 * creates the surfaces, which also settles the real depth and row pitch. In each frame BeginFrame
 * clears the back surface, drawing happens between LockSurface and UnlockSurface, and EndFrame
 * shows the result. SetMode releases the surfaces and sets the display up again.
 */
#include "render/software/win32/LRenderAPI_DirectX.h"

#include <cstring>

#include "engine3d/L3DCamera.h"
#include "engine3d/LBaseTexture.h"
#include "engine3d/LTexture.h"
#include "render/software/DirectDrawPacking.h"
#include "render/software/win32/LAPI_DirectX.h"
#include "surface/Palette.h"

namespace {

IDirectDraw2* DirectDrawOf(LAPICLBK* driver)
{
    // The id is compared before the cast because a driver of another class has no directDraw
    // member; such a driver yields null.
    return driver && driver->GetId() == 0x30335844 ? static_cast<LAPI_DirectX*>(driver)->directDraw.Get() : nullptr;
}

}  // namespace

LRenderAPI_DirectX::LRenderAPI_DirectX(L3DWorld* w, LAPICLBK* d) : LRenderAPI_Software(w, d) {}

LRenderAPI_DirectX::~LRenderAPI_DirectX()
{
    LRenderAPI_Software::DetachCamera();
    ReleaseSurfaces();
    target = nullptr;
}

void LRenderAPI_DirectX::ReleaseSurfaces()
{
    // The back surface goes before the primary, to which it is attached in full-screen mode, and
    // the clipper goes after the primary that uses it.
    back.Reset();
    primary.Reset();
    clipper.Reset();
}

int LRenderAPI_DirectX::Open()
{
    if (modeFlags & kRenderMemory) {
        // Memory mode needs no surfaces, so the pitch is computed from depth and width instead of
        // being asked from DirectDraw.
        SetPitch(MemoryRowPitch(depth, width));
        SetPitchAndViewport(pitch);
        return kRenderOk;
    }
    if (!target)
        return kRenderNoWindow;
    current = this;
    IDirectDraw2* dd = DirectDrawOf(driver);
    const DWORD level = (modeFlags & kRenderFullScreen) ? (DDSCL_FULLSCREEN | DDSCL_ALLOWREBOOT | DDSCL_EXCLUSIVE)
                                                        : DDSCL_NORMAL;
    if (!dd || FAILED(dd->SetCooperativeLevel(static_cast<HWND>(target), level)))
        return 19;
    if (!CreateSurfaces())
        return 19;
    // Must follow CreateSurfaces, which may change depth. The textures are reloaded to match,
    // since the textured fillers refuse texels of another size.
    SetTextureFormat(depth);
    if (world && world->textures)
        world->textures->ReloadAll();
    SetPitchAndViewport(pitch);
    return kRenderOk;
}

// Windowed mode draws into an off-screen surface that is later copied to the window; otherwise the
// primary surface gets a back buffer to flip with. Both ways end by reading depth and pitch from
// the back surface.
bool LRenderAPI_DirectX::CreateSurfaces()
{
    IDirectDraw2* dd = DirectDrawOf(driver);
    if (!dd)
        return false;
    HWND window = static_cast<HWND>(target);
    if (modeFlags & kRenderWindowed) {
        dd->SetCooperativeLevel(window, DDSCL_NORMAL);
        DDSURFACEDESC desc = {};
        desc.dwSize = sizeof desc;
        desc.dwFlags = DDSD_CAPS;
        desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
        if (FAILED(dd->CreateSurface(&desc, primary.Out(), nullptr)))
            return false;
        // The primary surface covers the whole screen; the clipper limits copies to the visible
        // part of the window.
        if (FAILED(dd->CreateClipper(0, clipper.Out(), nullptr)) || FAILED(clipper->SetHWnd(0, window)) ||
            FAILED(primary->SetClipper(clipper.Get())))
            return false;
        desc = {};
        desc.dwSize = sizeof desc;
        // No pixel format is given, so the surface takes that of the display, which is why it is
        // checked below.
        desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH;
        desc.dwWidth = width;
        desc.dwHeight = height;
        desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
        if (FAILED(dd->CreateSurface(&desc, back.Out(), nullptr)))
            return false;
    } else {
        const uint32_t size[2] = {width, height};
        LDisplayModeInfo* mode = driver->FindClosestMode(size, displayDriver, displayDriver ? displayDriver->defaultDevice : nullptr,
                                                         0, depth);
        if (!mode)
            return false;
        displayMode = mode;
        dd->SetCooperativeLevel(window, DDSCL_FULLSCREEN | DDSCL_ALLOWREBOOT | DDSCL_EXCLUSIVE | DDSCL_FPUSETUP);
        if (FAILED(dd->SetDisplayMode(mode->width, mode->height, depth, 0, 0)))
            return false;
        // The closest mode may differ from the requested size, and the renderer continues with the
        // mode's size.
        width = mode->width;
        height = mode->height;
        DDSURFACEDESC desc = {};
        desc.dwSize = sizeof desc;
        desc.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
        desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
        desc.dwBackBufferCount = 1;
        if (FAILED(dd->CreateSurface(&desc, primary.Out(), nullptr)))
            return false;
        DDSCAPS caps = {DDSCAPS_BACKBUFFER | DDSCAPS_FLIP};
        if (FAILED(primary->GetAttachedSurface(&caps, back.Out())))
            return false;
    }
    DDPIXELFORMAT format = {};
    format.dwSize = sizeof format;
    if (FAILED(back->GetPixelFormat(&format)))
        return true;
    // Both layouts count as 16-bit modes and differ only in their masks: five bits of green mean
    // depth 15 and six mean 16. Other formats leave depth as it was.
    if (format.dwRBitMask == 0x7C00 && format.dwGBitMask == 0x3E0 && format.dwBBitMask == 0x1F)
        depth = 15;
    else if (format.dwRBitMask == 0xF800 && format.dwGBitMask == 0x7E0 && format.dwBBitMask == 0x1F)
        depth = 16;
    DDSURFACEDESC desc = {};
    desc.dwSize = sizeof desc;
    back->GetSurfaceDesc(&desc);
    // Rows may be padded, so the pitch has to come from the surface and not from the width.
    SetPitch(int32_t(desc.lPitch));
    return true;
}

int LRenderAPI_DirectX::SetMode(uint32_t flags, int32_t w, int32_t h, int32_t d)
{
    // A renderer that draws into memory has no display mode to change.
    if (modeFlags & kRenderMemory)
        return kRenderMemoryOnly;
    ReleaseSurfaces();
    if (flags != uint32_t(kKeepMode))
        modeFlags = flags;
    if (w != kKeepMode)
        width = uint32_t(w);
    if (h != kKeepMode)
        height = uint32_t(h);
    // Passed on without being stored here, unlike width and height.
    const int32_t newDepth = d == kKeepMode ? depth : d;
    const int status = InitDisplay(int32_t(width), int32_t(height), modeFlags, newDepth, background, target);
    if (camera)
        camera->SetPositionChanged(1);
    // Uses the depth left by InitDisplay, not the requested one. This runs even when InitDisplay
    // failed, and its status is returned afterwards.
    SetTextureFormat(depth);
    if (world && world->textures)
        world->textures->ReloadAll();
    return status;
}

void LRenderAPI_DirectX::BeginFrame()
{
    if (!(modeFlags & kRenderClear))
        return;
    if (modeFlags & kRenderMemory) {
        auto* t = static_cast<LTexture*>(target);
        // Clears to zero, not to the background colour. The size uses the absolute pitch because a
        // pitch can be negative.
        if (t && t->pixels)
            std::memset(t->pixels, 0, size_t(absPitch) * height);
        return;
    }
    if (!back)
        return;
    uint32_t fill = DirectDrawFillValue(background, depth);
    // In an 8-bit target a fill value is a palette index, so the background is looked up in the
    // world's palette.
    if (depth == 8 && world && world->textureFormat == 8 && world->palette)
        fill = uint32_t(cPalette::ColorToIndex(world->palette, background));
    DDBLTFX fx = {};
    fx.dwSize = sizeof fx;
    fx.dwFillColor = fill;
    back->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx);
}

void LRenderAPI_DirectX::EndFrame()
{
    if (modeFlags & kRenderMemory)
        return;
    // The text is drawn into the back surface before it is shown. The device context must be
    // released first, because the surface stays locked while it is held.
    if ((modeFlags & kRenderStatistics) && back) {
        char text[256];
        FrameStatistics(text, sizeof text, 0);
        HDC dc = nullptr;
        if (SUCCEEDED(back->GetDC(&dc))) {
            SetBkMode(dc, TRANSPARENT);
            SetTextColor(dc, RGB(255, 255, 255));
            TextOutA(dc, 0, 0, text, int(std::strlen(text)));
            back->ReleaseDC(dc);
        }
    }
    if (!primary)
        return;
    if (modeFlags & kRenderFullScreen) {
        primary->Flip(nullptr, 0);
        return;
    }
    // Waiting for the blank before the copy reduces tearing; a driver that cannot wait returns at
    // once.
    if (driver)
        driver->WaitForVerticalBlank();
    // The primary surface uses screen coordinates, so the target rectangle is moved to the
    // window's client area. A 640 by 480 client at (100, 50) becomes (100, 50) to (740, 530).
    POINT origin = {0, 0};
    ClientToScreen(static_cast<HWND>(target), &origin);
    RECT from = {0, 0, LONG(width), LONG(height)};
    RECT to = from;
    OffsetRect(&to, origin.x, origin.y);
    primary->Blt(&to, back.Get(), &from, DDBLT_WAIT, nullptr);
}

// Returns the address of the first pixel, or null when there is nothing to draw into. A successful
// lock must be undone before EndFrame, since a locked surface cannot be flipped or copied.
uint8_t* LRenderAPI_DirectX::LockSurface()
{
    if (modeFlags & kRenderMemory) {
        auto* t = static_cast<LTexture*>(target);
        return t ? t->pixels : nullptr;
    }
    if (!back)
        return nullptr;
    DDSURFACEDESC desc = {};
    desc.dwSize = sizeof desc;
    if (FAILED(back->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr)))
        return nullptr;
    return static_cast<uint8_t*>(desc.lpSurface);
}

void LRenderAPI_DirectX::UnlockSurface(uint8_t* address)
{
    // Memory textures were never locked, and a null address means that the lock failed, so neither
    // is unlocked.
    if (!(modeFlags & kRenderMemory) && address && back)
        back->Unlock(nullptr);
}
