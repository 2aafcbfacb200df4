// The abstract 2D surface: pixel storage described by SurfaceInfo, the pixel routines of its
// format, and every drawing operation as a virtual operation with a generic implementation.
// Copies go from the surface an operation is called on into the surface given as first argument.
#pragma once

#include "surface/PixelOps.h"
#include "surface/SurfaceInfo.h"

#include <cstdint>

class cPalette;
class IndexTranslation;
struct LogPalette;
struct PaletteEntry;
class InputStream;
class OutputStream;

// Opaque Windows handles (HDC, HWND, HFONT); only the Windows build makes or reads them.
using DCHandle = void*;
using WindowHandle = void*;
using FontHandle = void*;

struct DisplayModeRecord {
    int32_t width, height, bitsPerPixel;
};
// Answers 0 to stop the enumeration.
using DisplayModeCallback = int (*)(const DisplayModeRecord* mode, void* context);
// (window of target colours, window of source colours, parameter) -> colour to store.
using FilterFunc = uint32_t (*)(const uint32_t* targetWindow, const uint32_t* sourceWindow,
                                uint32_t param);

enum SurfaceKind { kKindMemory = 1, kKindDC = 2, kKindDIB = 3, kKindDisplay = 4, kKindDirectDraw = 5 };

class cSurface {
public:
    cSurface();
    virtual ~cSurface();
    cSurface(const cSurface&) = delete;
    cSurface& operator=(const cSurface&) = delete;

    const SurfaceInfo& Info() const { return m_info; }
    SurfaceInfo& Info() { return m_info; }
    const PixelOpTable* Ops() const { return m_ops; }
    int Width() const { return m_info.width; }
    int Height() const { return m_info.height; }
    int Depth() const { return m_info.depth; }

    // Virtual operations in slot order.
    virtual cSurface* CreateCompatible(int width, int height) = 0;
    virtual cSurface* CreatePrimary();
    virtual bool IsPrimary();
    virtual void EnumDisplayModes(DisplayModeCallback callback, void* context);
    virtual bool SetDisplayMode(WindowHandle window, int width, int height, int depth);
    virtual int RestoreDisplayMode(WindowHandle window);
    virtual void TakeDisplayState(cSurface* other);
    virtual bool WaitForVerticalBlank();
    virtual bool AllocateBits(int width, int height);
    virtual void SetFormat(int depth);
    virtual bool Init(int depth);
    virtual int GetKind();
    virtual void SetOrigin(int x, int y);
    virtual uint32_t GetOrigin();
    virtual bool HasDC();
    virtual bool IsFormatSupported(int formatIndex);
    virtual bool Lock();
    virtual void Unlock();
    virtual bool IsScreenDC();
    virtual DCHandle GetDC();
    virtual void ReleaseDC(DCHandle dc);
    virtual void GetClipRect(int* x, int* y, int* w, int* h);
    virtual void SetClipRect(int x, int y, int w, int h);
    virtual void ResetClipRect();
    virtual void SetPixelIndex(int x, int y, uint32_t value);
    virtual void SetPixel(int x, int y, uint32_t color);
    virtual bool GetPixelIndex(int x, int y, uint32_t* value);
    virtual bool GetPixel(int x, int y, uint32_t* color);
    virtual bool BlitFromDC(int tx, int ty, DCHandle source, int sx, int sy, int w, int h,
                            int transparent, int effect, uint32_t param);
    virtual bool Blit(cSurface* target, int tx, int ty, int sx, int sy, int w, int h,
                      int transparent, int effect, uint32_t param, int smooth);
    virtual bool ScrollRect(int tx, int ty, int sx, int sy, int w, int h);
    virtual bool BlitCustom(cSurface* target, int tx, int ty, int sx, int sy, int w, int h,
                            int transparent, CombineFunc func, uint32_t param);
    virtual bool FilterBlit(cSurface* target, int tx, int ty, int sx, int sy, int w, int h, int kw,
                            int kh, int ax, int ay, int mx, int my, FilterFunc func,
                            uint32_t param);
    virtual bool StretchFromDC(int tx, int ty, int tw, int th, DCHandle source, int sx, int sy,
                               int sw, int sh, int transparent, int effect, uint32_t param);
    virtual bool StretchBlit(cSurface* target, int tx, int ty, int tw, int th, int sx, int sy,
                             int sw, int sh, int transparent, int effect, uint32_t param,
                             int smooth);
    virtual bool MirrorX(int x, int y, int w, int h);
    virtual bool MirrorY(int x, int y, int w, int h);
    virtual bool GetContentBounds(SurfaceRect* out);
    virtual bool FillRectRaw(int x, int y, int w, int h, uint32_t raw);
    virtual bool FillRect(int x, int y, int w, int h, uint32_t color);
    virtual bool BlitTransformed(cSurface* target, int degrees, int mode, uint32_t background);
    virtual int DrawText(const char* text, int length, int x, int y, uint32_t align,
                         const SurfaceRect* clip, uint32_t color, FontHandle font, int flag,
                         int effect, uint32_t param, int smooth);
    virtual int DrawTextBox(const char* text, int length, SurfaceRect* rect, uint32_t format,
                            uint32_t color, FontHandle font, int flag, int effect, uint32_t param,
                            int smooth, int leftMargin, int rightMargin, int tabLength);
    virtual bool IsBlank();
    virtual bool ReplaceColor(uint32_t newColor, uint32_t oldColor);
    virtual void RemapToPalette(cPalette* palette);
    virtual void TranslateIndices(const uint8_t* table);
    // Every index of this surface becomes the translation of the index at the same place in
    // source (which may be this surface), over the size both have; false when either is not
    // 8-bit or cannot be locked.
    bool TranslateIndicesFrom(cSurface* source, const IndexTranslation& translation);
    virtual bool SetPalette(cPalette* palette, int remap);
    virtual bool SetPaletteEntries(const LogPalette* lp, int remap);
    virtual bool SetPaletteFrom(cSurface* other, int remap);
    virtual int GetPaletteEntries(PaletteEntry* out, int first, int count);
    virtual cPalette* GetPalette();
    virtual int GetLogPalette(LogPalette* lp);
    virtual uint32_t ColorToIndex(uint32_t color);
    virtual uint32_t IndexToColor(uint32_t index);
    virtual uint32_t GetBlackIndex();
    virtual bool AttachWindow(WindowHandle window);
    virtual bool WriteBits(OutputStream* stream);
    virtual bool ReadBits(InputStream* stream);
    virtual int Flip();
    // Stretch counterpart of the GDI blit path of the kinds that keep a device context.
    virtual bool StretchBlitDC(cSurface* target, int tx, int ty, int tw, int th, int sx, int sy,
                               int sw, int sh, int transparent, int effect, uint32_t param);

    // Not virtual: true when some place holds a non-zero raw value in both surfaces.
    bool PixelsOverlap(cSurface* other, int ox, int oy, int x, int y, int w, int h);

    // Sets width, height, clip rectangle, format, palette and row step from prototype p.
    void InitFromPrototype(const cSurface* p, int width, int height, int pitch);

protected:
    // The text drawing of the generic DrawText / DrawTextBox straight through a device context.
    int DrawTextDirect(const char* text, int length, int x, int y, uint32_t align,
                       const SurfaceRect* clip, uint32_t color, FontHandle font);
    int DrawTextBoxDirect(const char* text, int length, SurfaceRect* rect, uint32_t format,
                          uint32_t color, FontHandle font, int leftMargin, int rightMargin,
                          int tabLength);
    // Colour 0 on a paletted surface draws in the palette's black entry.
    uint32_t TextColor(uint32_t color);
    // Resamples (sx, sy, sw, sh) of this surface smoothly over the whole of target (same format).
    bool SmoothResample(cSurface* target, int sx, int sy, int sw, int sh);
    // Plain cross-format copy of an already clipped rectangle.
    bool ConvertBlit(cSurface* target, int tx, int ty, int sx, int sy, int w, int h);

    SurfaceInfo m_info;
    const PixelOpTable* m_ops = nullptr;
};

// cos and sin of a rotation by whole degrees; exact for 90 and 270.
void RotationCosSin(int degrees, double* cs, double* sn);

// Filters used by the smooth blit.
uint32_t EdgeFilter(const uint32_t* targetWindow, const uint32_t* sourceWindow, uint32_t param);
uint32_t TintedEdgeFilter(const uint32_t* targetWindow, const uint32_t* sourceWindow,
                          uint32_t param);
