// Surfaces whose pixels are reached only through GDI: a window's (or the screen's) device
// context.
#pragma once

#include "surface/Surface.h"

#include <windows.h>
// The surface operation DrawText is not the Windows macro of that name.
#undef DrawText

class cDCSurface : public cSurface {
public:
    // ownsDC: the surface took dc itself and releases it (with window) when deleted.
    cDCSurface(HDC dc, HWND window, bool ownsDC);
    ~cDCSurface() override;

    cSurface* CreateCompatible(int, int) override { return nullptr; }
    bool Init(int) override { return true; }
    int GetKind() override { return kKindDC; }
    void SetOrigin(int x, int y) override;
    uint32_t GetOrigin() override;
    bool HasDC() override { return true; }
    bool IsScreenDC() override { return true; }
    DCHandle GetDC() override { return m_dc; }
    void ReleaseDC(DCHandle) override {}
    void GetClipRect(int* x, int* y, int* w, int* h) override;
    void SetClipRect(int x, int y, int w, int h) override;
    void ResetClipRect() override {}
    void SetPixelIndex(int x, int y, uint32_t value) override;
    void SetPixel(int x, int y, uint32_t color) override;
    bool GetPixelIndex(int, int, uint32_t*) override { return false; }
    bool GetPixel(int, int, uint32_t*) override { return false; }
    bool BlitFromDC(int tx, int ty, DCHandle source, int sx, int sy, int w, int h, int transparent,
                    int effect, uint32_t param) override;
    bool Blit(cSurface* target, int tx, int ty, int sx, int sy, int w, int h, int transparent,
              int effect, uint32_t param, int smooth) override;
    bool StretchFromDC(int tx, int ty, int tw, int th, DCHandle source, int sx, int sy, int sw,
                       int sh, int transparent, int effect, uint32_t param) override;
    bool StretchBlitDC(cSurface* target, int tx, int ty, int tw, int th, int sx, int sy, int sw,
                       int sh, int transparent, int effect, uint32_t param) override;
    bool MirrorX(int, int, int, int) override { return false; }
    bool MirrorY(int, int, int, int) override { return false; }
    bool FillRectRaw(int, int, int, int, uint32_t) override { return false; }
    bool FillRect(int, int, int, int, uint32_t) override { return false; }
    int DrawText(const char*, int, int, int, uint32_t, const SurfaceRect*, uint32_t, FontHandle,
                 int, int, uint32_t, int) override
    {
        return 0;
    }
    bool ReplaceColor(uint32_t, uint32_t) override { return false; }
    bool SetPaletteEntries(const LogPalette*, int) override { return false; }
    bool BlitCustom(cSurface*, int, int, int, int, int, int, int, CombineFunc, uint32_t) override
    {
        return false;
    }
    int GetLogPalette(LogPalette*) override { return 0; }

private:
    HDC m_dc;
    HWND m_window;
    bool m_ownsDC;
    int m_originX = 0;
    int m_originY = 0;
};

// Raster operation of a GDI copy: the effect parameter for effect 7, else SRCCOPY.
inline DWORD RasterOperation(int effect, uint32_t param) { return effect == 7 ? param : SRCCOPY; }

// Copies (or stretches, when sw and sh are given) from this surface's device context into
// target's, the target point moved by the target's origin when it keeps a device context and the
// source point by origin; both contexts are released. False without a context.
bool GdiCopyBetween(cSurface* source, cSurface* target, int tx, int ty, int tw, int th, int sx,
                    int sy, int sw, int sh, bool stretch, int effect, uint32_t param);
