// Surfaces held by DirectDraw: off-screen surfaces of the calling thread's DirectDraw object,
// or the back buffer of its primary surface, with their lock and device-context states, colour
// fills, blits to and from the screen through the primary, window clippers, full-screen display
// modes and page flipping; and the per-thread record of DirectDraw objects.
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
    cSurface* CreateCompatible(int width, int height) override;
    cSurface* CreatePrimary() override;
    bool IsPrimary() override { return m_backBufferView; }
    void EnumDisplayModes(DisplayModeCallback callback, void* context) override;
    bool SetDisplayMode(WindowHandle window, int width, int height, int depth) override;
    int RestoreDisplayMode(WindowHandle window) override;
    void TakeDisplayState(cSurface* other) override;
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
    // Copies from the thread's primary surface (the screen, in screen coordinates); the device
    // context is not used.
    bool BlitFromDC(int tx, int ty, DCHandle source, int sx, int sy, int w, int h, int transparent,
                    int effect, uint32_t param) override;
    bool Blit(cSurface* target, int tx, int ty, int sx, int sy, int w, int h, int transparent,
              int effect, uint32_t param, int smooth) override;
    bool ScrollRect(int tx, int ty, int sx, int sy, int w, int h) override;
    bool StretchFromDC(int tx, int ty, int tw, int th, DCHandle source, int sx, int sy, int sw,
                       int sh, int transparent, int effect, uint32_t param) override;
    bool FillRectRaw(int x, int y, int w, int h, uint32_t raw) override;
    bool FillRect(int x, int y, int w, int h, uint32_t color) override;
    bool AttachWindow(WindowHandle window) override;
    int Flip() override;
    bool StretchBlitDC(cSurface* target, int tx, int ty, int tw, int th, int sx, int sy, int sw,
                       int sh, int transparent, int effect, uint32_t param) override;

    IDirectDrawSurface* DirectDrawSurface() const { return m_surface; }

private:
    enum State { kIdle, kLocked, kDCHeld };
    enum class FormatCheck { kCreation, kModeSwitch };
    void RefetchBackBuffer();
    void ReleaseClipper();
    // Gives up a held device context or lock.
    void DropAccess();
    bool ColorFill(int x, int y, int w, int h, DWORD value);
    bool BlitToScreen(int tx, int ty, int sx, int sy, int w, int h);
    // Takes depth, format and pixel routines from the DirectDraw surface's pixel format; false
    // when the library cannot draw in it.
    bool ReadPixelFormat(FormatCheck check);

    IDirectDrawSurface* m_surface = nullptr;
    IDirectDrawClipper* m_clipper = nullptr;
    bool m_backBufferView = false;
    HDC m_dc = nullptr;
    int m_originX = 0, m_originY = 0;
    HWND m_window = nullptr;
    State m_state = kIdle;
    int m_dcCount = 0;
    int m_lockCount = 0;
    bool m_modeOwner = false;
    RECT m_savedRect{};
    LONG_PTR m_savedStyle = 0;
};

// The system-memory variant.
class cDDSurfaceAlt : public cDDSurface {
public:
    cSurface* CreateCompatible(int width, int height) override;
};

// The calling thread's DirectDraw object and primary surface (null when it has none).
void SetThreadDirectDraw(IDirectDraw2* object, IDirectDrawSurface* primary);
IDirectDraw2* GetThreadDirectDraw();
IDirectDrawSurface* GetThreadPrimarySurface();
void RemoveThreadDirectDraw();
// Puts clipper on the thread's primary surface unless it is already there or the display is
// in a full-screen mode.
void AttachClipperToPrimary(IDirectDrawClipper* clipper);
