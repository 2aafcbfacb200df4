/*
 * Gives the software renderer a surface to draw into, either made by Open or handed in through
 * SetSurface, and shows the result in a window. BeginFrame clears the surface, LockSurface and
 * UnlockSurface bracket access to its pixels, and EndFrame passes it to the platform's present
 * call. The pointer and ownsTarget change together, so that only a surface made here is deleted.
 * Without a surface the frame methods do nothing.
 */
#include "render/software/LRenderAPI_Surface_Win32.h"

#include "engine3d/LBaseTexture.h"
#include "engine3d/LAPICLBK.h"
#include "render/RenderPlatform.h"
#include "surface/SurfaceLibrary.h"
#include "surface/SurfaceRef.h"

LRenderAPI_Surface_Win32::LRenderAPI_Surface_Win32(L3DWorld* w, LAPICLBK* d) : LRenderAPI_Software(w, d) {}

LRenderAPI_Surface_Win32::~LRenderAPI_Surface_Win32()
{
    LRenderAPI_Software::DetachCamera();
    ReleaseTarget();
    target = nullptr;
}

void LRenderAPI_Surface_Win32::ReleaseTarget()
{
    if (ownsTarget)
        delete targetSurface;
    targetSurface = nullptr;
    // Null with ownership set is the resting state: a repeated release deletes a null pointer,
    // which does nothing.
    ownsTarget = 1;
}

void LRenderAPI_Surface_Win32::SetSurface(cSurfaceRef* surface)
{
    ReleaseTarget();
    targetSurface = surface;
    if (surface) {
        SetPitchAndViewport(surface->Surface()->Info().rowStep);
        // ReleaseTarget has just set this to 1; left so, the next release would delete the
        // caller's surface.
        ownsTarget = 0;
    }
}

int LRenderAPI_Surface_Win32::Open()
{
    current = this;
    cSurfaceRef* prototype = nullptr;
    GetPrototypeSurface(&prototype, depth, (modeFlags & kRenderMemory) ? 1 : 2, 0);
    ReleaseTarget();
    auto* surface = new cSurfaceRef;  // owned: ownsTarget is 1
    if (prototype)
        surface->Create(int(width), int(height), prototype);
    // Both failures end here. targetSurface is already null from ReleaseTarget, so later frames
    // draw nothing.
    if (!prototype || !surface->IsValid()) {
        delete surface;
        return kRenderNoTargetSurface;
    }
    targetSurface = surface;
    ownsTarget = 1;
    if (target && !(modeFlags & kRenderMemory))
        surface->AttachWindow(static_cast<WindowHandle>(target));
    // The pitch is the row step of the surface actually made, since rows may be longer than width
    // times pixel size.
    SetPitchAndViewport(surface->Surface()->Info().rowStep);
    if (!(modeFlags & kRenderMemory)) {
        // The format is set before the reload, so that textures are reloaded under the new depth.
        SetTextureFormat(depth);
        if (world && world->textures)
            world->textures->ReloadAll();
    }
    return kRenderOk;
}

int LRenderAPI_Surface_Win32::SetMode(uint32_t flags, int32_t w, int32_t h, int32_t d)
{
    // Tested before the release below, so a refused call leaves the memory renderer's target in
    // place.
    if (modeFlags & kRenderMemory)
        return kRenderMemoryOnly;
    ReleaseTarget();
    const int32_t newDepth = d == kKeepMode ? depth : d;
    cSurfaceRef* prototype = nullptr;
    GetPrototypeSurface(&prototype, newDepth, 2, 0);
    int32_t useDepth = newDepth;
    // The keep value is a number, not a set of flags, so it is ruled out before any bit is tested.
    const bool newFullScreen = flags != uint32_t(kKeepMode) && (flags & kRenderFullScreen);
    if ((modeFlags & kRenderFullScreen) && flags != uint32_t(kKeepMode) && (flags & kRenderWindowed)) {
        if (prototype)
            prototype->RestoreDisplayMode(static_cast<WindowHandle>(target));
    } else if (newFullScreen && driver && displayDriver) {
        const uint32_t size[2] = {width, height};
        // A mode found replaces size and depth together: if 32 bits are asked for and the closest
        // mode has 16, useDepth becomes 16. With none found, the earlier values stand.
        if (LDisplayModeInfo* m =
                driver->FindClosestMode(size, displayDriver, displayDriver->defaultDevice, 0, uint8_t(newDepth))) {
            displayMode = m;
            width = m->width;
            height = m->height;
            useDepth = m->depth;
            if (prototype)
                prototype->SetDisplayMode(static_cast<WindowHandle>(target), int(m->width), int(m->height), m->depth);
        }
    }
    // The arguments given replace the mode's size.
    if (w != kKeepMode)
        width = uint32_t(w);
    if (h != kKeepMode)
        height = uint32_t(h);
    const uint32_t newFlags = flags != uint32_t(kKeepMode) ? flags : modeFlags;
    const int status = InitDisplay(int32_t(width), int32_t(height), newFlags, useDepth, background, target);
    if (camera)
        camera->SetPositionChanged(1);
    SetTextureFormat(depth);
    if (world && world->textures)
        world->textures->ReloadAll();
    return status;
}

void LRenderAPI_Surface_Win32::BeginFrame()
{
    if (targetSurface)
        targetSurface->Clear(background);
}

void LRenderAPI_Surface_Win32::EndFrame()
{
    // A memory renderer has no window to present to; its image simply stays in the surface.
    if (!target || !targetSurface || (modeFlags & kRenderMemory))
        return;
    char text[256];
    const bool statistics = modeFlags & kRenderStatistics;
    if (statistics)
        FrameStatistics(text, sizeof text, 0);
    // text is filled only under the statistics flag, so null is passed otherwise and the unset
    // buffer is never read.
    GetRenderPlatform().present(target, *targetSurface, statistics ? text : nullptr);
}

// Null without a target, and RasterView::Begin refuses to draw into null pixels.
uint8_t* LRenderAPI_Surface_Win32::LockSurface() { return targetSurface ? targetSurface->LockBits() : nullptr; }

void LRenderAPI_Surface_Win32::UnlockSurface(uint8_t* address)
{
    if (targetSurface)
        targetSurface->UnlockBits(address);
}
