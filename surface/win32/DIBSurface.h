// Surfaces over a Windows DIB section (bottom-up rows), with a device context made on demand,
// and the display kind that keeps its device context and can switch the display mode.
#pragma once

#include "surface/Surface.h"

#include <windows.h>
// The surface operation DrawText is not the Windows macro of that name.
#undef DrawText

class cDIBSurface : public cSurface {
public:
    cDIBSurface();
    ~cDIBSurface() override;

    cSurface* CreateCompatible(int width, int height) override;
    void EnumDisplayModes(DisplayModeCallback callback, void* context) override;
    bool SetDisplayMode(WindowHandle window, int width, int height, int depth) override;
    int RestoreDisplayMode(WindowHandle window) override;
    void TakeDisplayState(cSurface* other) override;
    bool Init(int depth) override;
    int GetKind() override { return kKindDIB; }
    void SetOrigin(int x, int y) override;
    uint32_t GetOrigin() override;
    bool HasDC() override { return true; }
    bool Lock() override;
    DCHandle GetDC() override;
    void ReleaseDC(DCHandle dc) override;
    bool BlitFromDC(int tx, int ty, DCHandle source, int sx, int sy, int w, int h, int transparent,
                    int effect, uint32_t param) override;
    bool Blit(cSurface* target, int tx, int ty, int sx, int sy, int w, int h, int transparent,
              int effect, uint32_t param, int smooth) override;
    bool StretchFromDC(int tx, int ty, int tw, int th, DCHandle source, int sx, int sy, int sw,
                       int sh, int transparent, int effect, uint32_t param) override;
    bool SetPalette(cPalette* palette, int remap) override;
    bool AttachWindow(WindowHandle window) override;
    bool StretchBlitDC(cSurface* target, int tx, int ty, int tw, int th, int sx, int sy, int sw,
                       int sh, int transparent, int effect, uint32_t param) override;

    const BITMAPINFOHEADER& Header() const { return m_header; }

protected:
    // Fills made (a new surface of this kind) as a w x h DIB section like this one.
    bool MakeSection(cDIBSurface* made, int width, int height);
    // Opens the memory device context with the section selected; null on failure.
    HDC OpenDC();
    void CloseDC();
    void LoadColorTable();

    HDC m_memDC = nullptr;
    int m_originX = 0;
    int m_originY = 0;
    HWND m_window = nullptr;
    BITMAPINFOHEADER m_header{};
    HBITMAP m_section = nullptr;
    HGDIOBJ m_previous = nullptr;
    bool m_switched = false;
    RECT m_savedRect{};
    DEVMODEA m_savedMode{};
    LONG_PTR m_savedStyle = 0;
};

class cDisplaySurface : public cDIBSurface {
public:
    cSurface* CreateCompatible(int width, int height) override;
    int GetKind() override { return kKindDisplay; }
    void SetOrigin(int x, int y) override;
    DCHandle GetDC() override { return m_memDC; }
    void ReleaseDC(DCHandle) override {}
};
