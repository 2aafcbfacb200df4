// The software renderer presented through DirectDraw: it draws into a DirectDraw back surface
// and shows each frame by flipping (full screen) or by a copy into the window's part of the
// primary surface (windowed), changing the display mode itself; memory-only, it draws into a
// texture's pixels.
#pragma once

#include <windows.h>
#include <ddraw.h>

#include <cstdint>

#include "render/direct3d/win32/ComRef.h"
#include "render/software/LRenderAPI_Software.h"

class LRenderAPI_DirectX : public LRenderAPI_Software {
public:
    LRenderAPI_DirectX(L3DWorld* world, LAPICLBK* driver);
    ~LRenderAPI_DirectX() override;

    int SetMode(uint32_t flags, int32_t w, int32_t h, int32_t d) override;
    // Fills the back surface (or the texture's pixels) with the background under flag 128.
    void BeginFrame() override;
    // The statistics text, then the flip or the copy into the window.
    void EndFrame() override;
    uint8_t* LockSurface() override;
    void UnlockSurface(uint8_t* address) override;
    int Open() override;

    // The primary and back surfaces and, windowed, the clipper; false when a step fails.
    bool CreateSurfaces();
    void ReleaseSurfaces();

    ComRef<IDirectDrawSurface> primary;
    ComRef<IDirectDrawSurface> back;
    ComRef<IDirectDrawClipper> clipper;
};
