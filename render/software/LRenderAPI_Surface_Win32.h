// The software renderer drawing into a 2D surface of the surface library and presenting each
// frame by copying it into the target window; also a memory-only renderer, and one that draws
// into a surface handed to it.
#pragma once

#include <cstdint>

#include "render/software/LRenderAPI_Software.h"

class cSurfaceRef;

class LRenderAPI_Surface_Win32 : public LRenderAPI_Software {
public:
    LRenderAPI_Surface_Win32(L3DWorld* world, LAPICLBK* driver);
    ~LRenderAPI_Surface_Win32() override;

    int SetMode(uint32_t flags, int32_t w, int32_t h, int32_t d) override;
    // Clears the target to the background colour.
    void BeginFrame() override;
    // Presents the frame, with the statistics text under flag 8.
    void EndFrame() override;
    uint8_t* LockSurface() override;
    void UnlockSurface(uint8_t* address) override;
    // A new target of the renderer's size and depth; 30 when it cannot be made.
    int Open() override;

    // Draws into the given surface (not owned; null: none) from now on.
    void SetSurface(cSurfaceRef* surface);

    cSurfaceRef* targetSurface = nullptr;
    uint32_t ownsTarget = 1;

private:
    void ReleaseTarget();
};
