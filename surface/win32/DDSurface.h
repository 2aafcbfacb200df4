// Surfaces held by DirectDraw: off-screen surfaces of the calling thread's DirectDraw object,
// or the back buffer of its primary surface, with their lock and device-context states, colour
// fills, window clippers and page flipping; and the per-thread record of DirectDraw objects.
#pragma once

#include "surface/Surface.h"

#include <windows.h>
#include <ddraw.h>

#undef DrawText

class cDDSurface : public cSurface {
public:
    ~cDDSurface() override;
    // A new surface (fresh, owned from here on) of prototype's format, w x h, in video memory
    // when video is set; null on failure.
    static cSurface* MakeInstance(cDDSurface* fresh, cSurface* prototype, int width, int height,
                                  bool video);
    // Null until the screen blit and the display modes of this kind are built, so the library
    // keeps reporting DirectDraw as unusable and hands out display surfaces meanwhile.
    cSurface* CreateCompatible(int, int) override { return nullptr; }
    bool IsPrimary() override { return m_backBufferView; }
    bool WaitForVerticalBlank() override;
    bool Init(int depth) override
    {
        cSurface::Init(depth);
        return true;
    }
    int GetKind() override { return kKindDirectDraw; }
    void SetOrigin(int x, int y) override;
    uint32_t GetOrigin() override;
    bool HasDC() override { return true; }
    bool Lock() override;
    void Unlock() override;
    DCHandle GetDC() override;
    void ReleaseDC(DCHandle dc) override;
    bool FillRect(int x, int y, int w, int h, uint32_t color) override;
    bool FillRectRaw(int x, int y, int w, int h, uint32_t raw) override;
    bool Blit(cSurface* target, int tx, int ty, int sx, int sy, int w, int h, int transparent,
              int effect, uint32_t param, int smooth) override;
    bool ScrollRect(int tx, int ty, int sx, int sy, int w, int h) override;
    bool AttachWindow(WindowHandle window) override;
    int Flip() override;

    IDirectDrawSurface* DirectDrawSurface() const { return m_surface; }

private:
    enum State { kIdle, kLocked, kDCHeld };
    void RefetchBackBuffer();
    void ReleaseClipper();
    bool ColorFill(int x, int y, int w, int h, DWORD value);

    IDirectDrawSurface* m_surface = nullptr;
    IDirectDrawClipper* m_clipper = nullptr;
    HWND m_window = nullptr;
    HDC m_dc = nullptr;
    State m_state = kIdle;
    int m_lockCount = 0;
    int m_dcCount = 0;
    int m_originX = 0, m_originY = 0;
    bool m_backBufferView = false;
};

// The system-memory variant.
class cDDSurfaceAlt : public cDDSurface {};

// The calling thread's DirectDraw object and primary surface (null when it has none).
void SetThreadDirectDraw(IDirectDraw2* object, IDirectDrawSurface* primary);
IDirectDraw2* GetThreadDirectDraw();
IDirectDrawSurface* GetThreadPrimarySurface();
void RemoveThreadDirectDraw();
// Puts clipper on the thread's primary surface unless it is already there.
void AttachClipperToPrimary(IDirectDrawClipper* clipper);
