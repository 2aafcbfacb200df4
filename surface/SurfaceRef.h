// The handle through which the rest of the system holds and draws on one 2D surface: it owns
// the surface (the shared null surface when empty), shifts coordinates by its origin and keeps
// the status word of the last failed operation.
#pragma once

#include "surface/Surface.h"

#include <cstdint>

struct BitmapInfoHeader;
class cFillStyle;

enum : uint32_t {
    kSurfaceOk = 0,
    kSurfaceCreateFailed = 0x40000000,
    kSurfaceNotPossible = 0x40010000,
    kSurfaceMissingArgument = 0x40010002,
};

struct SurfacePoint {
    int32_t x, y;
};

class cSurfaceRef {
public:
    cSurfaceRef();
    ~cSurfaceRef();
    cSurfaceRef(const cSurfaceRef&) = delete;
    cSurfaceRef& operator=(const cSurfaceRef&) = delete;

    void Release();
    cSurface* Create(int width, int height, const cSurfaceRef* prototype);
    cSurface* CreateForWindow(DCHandle dc);
    static void TakeSurface(cSurfaceRef* ref, cSurface* surface);
    void Resize(cSurfaceRef* source, int width, int height);
    bool IsValid() const;
    static cSurface* GetSurface(const cSurfaceRef* ref) { return ref->m_surface; }
    cSurface* Surface() const { return m_surface; }
    int GetKindClass() const;
    int GetDeviceClass() const;
    uint32_t Status() const { return m_status; }
    void SetStatus(uint32_t status) { m_status = status; }
    int Width() const { return m_surface->Width(); }
    int Height() const { return m_surface->Height(); }
    int Depth() const { return m_surface->Depth(); }

    void SetOrigin(int x, int y);
    void GetOrigin(SurfacePoint* out) const;
    void GetClipRect(int* x, int* y, int* w, int* h);
    void SetClipRect(int x, int y, int w, int h);
    uint8_t* LockBits();
    void UnlockBits(void* ignored);
    DCHandle GetDC();
    void ReleaseDC(DCHandle dc);
    bool AttachWindow(WindowHandle window);
    bool IsFormatSupported(int formatIndex);

    bool GetPixel(int x, int y, uint32_t* color);
    bool GetPixelIndex(int x, int y, uint32_t* value);
    void SetPixel(int x, int y, uint32_t color);
    bool Blit(cSurfaceRef* target, int tx, int ty, int sx, int sy, int w, int h, int transparent,
              int effect, uint32_t param, int smooth);
    bool CopyToAt(cSurfaceRef* target, int tx, int ty, int transparent, int effect,
                  uint32_t param, int smooth);
    bool CopyTo(cSurfaceRef* target);
    bool StretchBlit(cSurfaceRef* target, int tx, int ty, int tw, int th, int sx, int sy, int sw,
                     int sh, int transparent, int effect, uint32_t param, int smooth);
    bool StretchToRect(cSurfaceRef* target, int tx, int ty, int tw, int th, int transparent,
                       int effect, uint32_t param, int smooth);
    bool StretchTo(cSurfaceRef* target, int smooth);
    bool ScrollRect(int tx, int ty, int sx, int sy, int w, int h);
    bool MirrorXRect(int x, int y, int w, int h);
    bool MirrorYRect(int x, int y, int w, int h);
    bool MirrorX();
    bool MirrorY();
    bool FillRect(int x, int y, int w, int h, uint32_t color);
    bool Clear(uint32_t color);
    bool ReplaceColor(uint32_t newColor, uint32_t oldColor);
    bool PixelsOverlap(cSurfaceRef* other, int ox, int oy, int x, int y, int w, int h);
    bool BlitRotated(cSurfaceRef* target, int degrees, int mode, uint32_t background);
    bool RotateDegrees(cSurfaceRef* target, int degrees, int mode, uint32_t background);
    bool RotateRadians(cSurfaceRef* target, double angle, int mode, uint32_t background);
    int DrawText(const char* text, int length, int x, int y, uint32_t align,
                 const SurfaceRect* clip, uint32_t color, FontHandle font, int flag, int effect,
                 uint32_t param, int smooth);
    int DrawTextBox(const char* text, int length, SurfaceRect* rect, uint32_t format,
                    uint32_t color, FontHandle font, int flag, int effect, uint32_t param,
                    int smooth, int leftMargin, int rightMargin, int tabLength);

    // Shapes in handle coordinates; colours are colour values, pen width 0 draws no outline.
    bool GdiEllipse(int x1, int y1, int x2, int y2, uint32_t fill, int penWidth, uint32_t pen,
                    int doFill);
    bool DrawEllipse(int x1, int y1, int x2, int y2, int penWidth, uint32_t pen);
    bool GdiRectangle(int x1, int y1, int x2, int y2, uint32_t fill, int penWidth, uint32_t pen,
                      int doFill);
    bool DrawRectangle(int x1, int y1, int x2, int y2, int penWidth, uint32_t pen);
    // Points are (x, y) pairs; the origin may be subtracted from them in place.
    bool GdiPolygon(int32_t* points, int count, uint32_t fill, int penWidth, uint32_t pen,
                    int doFill);
    bool DrawPolygon(int32_t* points, int count, int penWidth, uint32_t pen);
    bool DrawLine(int x1, int y1, int x2, int y2, int penWidth, uint32_t color);
    // Shapes painted with fill styles through masks on temporary surfaces, then blitted with the
    // effect; the argument after the smooth flag is not used.
    bool StyledEllipse(int x1, int y1, int x2, int y2, cFillStyle* fill, int penWidth,
                       cFillStyle* pen, int smooth, int ignored, int effect, uint32_t param,
                       int fillToo);
    bool DrawStyledEllipse(int x1, int y1, int x2, int y2, int penWidth, cFillStyle* pen,
                           int smooth, int ignored, int effect, uint32_t param);
    bool FillStyledEllipse(int x1, int y1, int x2, int y2, cFillStyle* fill, int smooth,
                           int ignored, int effect, uint32_t param);
    bool StyledRectangle(int x1, int y1, int x2, int y2, cFillStyle* fill, int penWidth,
                         cFillStyle* pen, int smooth, int ignored, int effect, uint32_t param,
                         int fillToo);
    bool DrawStyledRectangle(int x1, int y1, int x2, int y2, int penWidth, cFillStyle* pen,
                             int smooth, int ignored, int effect, uint32_t param);
    bool FillStyledRectangle(int x1, int y1, int x2, int y2, cFillStyle* fill, int smooth,
                             int ignored, int effect, uint32_t param);
    bool StyledPolygon(const int32_t* points, int count, cFillStyle* fill, int penWidth,
                       cFillStyle* pen, int smooth, int ignored, int effect, uint32_t param,
                       int fillToo);
    bool DrawStyledPolygon(const int32_t* points, int count, int penWidth, cFillStyle* pen,
                           int smooth, int ignored, int effect, uint32_t param);
    bool FillStyledPolygon(const int32_t* points, int count, cFillStyle* fill, int smooth,
                           int ignored, int effect, uint32_t param);
    bool DrawStyledLine(int x1, int y1, int x2, int y2, int penWidth, cFillStyle* pen, int smooth,
                        int ignored, int effect, uint32_t param);
    // 1 when something was filled; 0 with status 0x40000000 when memory runs out.
    bool FloodFill(int x, int y, uint32_t color, int smooth, int tolerance, int ignored,
                   int effect, uint32_t param);

    // Packed DIBs: header, colour table or masks, rows bottom-up.
    int GetPackedDIBSize() const;
    bool CopyToPackedDIB(void* buffer, void* pixels, uint32_t flags);
    bool SetFromPackedDIB(const BitmapInfoHeader* info, const void* pixels, uint32_t flags);

    // An HICON (hot spot null) or cursor of width x height (0: the system icon size) with the
    // transparent colour masked out; null on failure, and always in the portable build.
    void* CreateIcon(int width, int height, uint32_t transparent, const SurfacePoint* hotSpot);

    bool IsPaletted() const;
    bool SetPaletteEntries(const LogPalette* lp, int remap);
    bool SetPalette(cPalette* palette, int remap);
    void RemapToPaletteOf(cSurfaceRef* other);
    cPalette* GetPalette();
    int GetPaletteEntries(PaletteEntry* out, int first, int count);
    uint32_t ColorToIndex(uint32_t color);
    uint32_t IndexToColor(uint32_t index);

    void EnumDisplayModes(DisplayModeCallback callback, void* context);
    bool SetDisplayMode(WindowHandle window, int width, int height, int depth);
    int RestoreDisplayMode(WindowHandle window);
    void TakeDisplayState(cSurfaceRef* other);
    bool WaitForVerticalBlank();

private:
    cSurface* m_surface;
    int32_t m_originX = 0;
    int32_t m_originY = 0;
    uint32_t m_status = 0;
};

// An empty handle on the heap; null when memory runs out.
cSurfaceRef* NewSurfaceRef();
// Output size of a rotation by degrees (0-359) of a w x h surface.
void GetRotatedSize(int w, int h, int degrees, int* outW, int* outH);
