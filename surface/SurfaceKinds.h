// The portable surface kinds: the shared null surface, heap memory surfaces and views over a
// caller's packed-DIB pixels.
#pragma once

#include "surface/DibHeader.h"
#include "surface/Surface.h"

class cNullSurface : public cSurface {
public:
    cSurface* CreateCompatible(int, int) override { return nullptr; }
    bool Init(int) override { return false; }
    bool IsFormatSupported(int) override { return false; }
    bool Lock() override { return false; }
    void GetClipRect(int*, int*, int*, int*) override {}
    void SetClipRect(int, int, int, int) override {}
    void ResetClipRect() override {}
    void SetPixelIndex(int, int, uint32_t) override {}
    void SetPixel(int, int, uint32_t) override {}
    bool GetPixelIndex(int, int, uint32_t*) override { return false; }
    bool GetPixel(int, int, uint32_t*) override { return false; }
    bool Blit(cSurface*, int, int, int, int, int, int, int, int, uint32_t, int) override
    {
        return false;
    }
    bool ScrollRect(int, int, int, int, int, int) override { return false; }
    bool BlitCustom(cSurface*, int, int, int, int, int, int, int, CombineFunc, uint32_t) override
    {
        return false;
    }
    bool FilterBlit(cSurface*, int, int, int, int, int, int, int, int, int, int, int, int,
                    FilterFunc, uint32_t) override
    {
        return false;
    }
    bool MirrorX(int, int, int, int) override { return false; }
    bool MirrorY(int, int, int, int) override { return false; }
    bool GetContentBounds(SurfaceRect*) override { return false; }
    bool FillRectRaw(int, int, int, int, uint32_t) override { return false; }
    bool FillRect(int, int, int, int, uint32_t) override { return false; }
    int DrawText(const char*, int, int, int, uint32_t, const SurfaceRect*, uint32_t, FontHandle,
                 int, int, uint32_t, int) override
    {
        return 0;
    }
    int DrawTextBox(const char*, int, SurfaceRect*, uint32_t, uint32_t, FontHandle, int, int,
                    uint32_t, int, int, int, int) override
    {
        return 0;
    }
    bool IsBlank() override { return false; }
    bool ReplaceColor(uint32_t, uint32_t) override { return false; }
    void RemapToPalette(cPalette*) override {}
    void TranslateIndices(const uint8_t*) override {}
    bool SetPalette(cPalette*, int) override { return false; }
    bool SetPaletteEntries(const LogPalette*, int) override { return false; }
    bool SetPaletteFrom(cSurface*, int) override { return false; }
    int GetPaletteEntries(PaletteEntry*, int, int) override { return 0; }
    int GetLogPalette(LogPalette*) override { return 0; }
    uint32_t ColorToIndex(uint32_t) override { return 0; }
    uint32_t IndexToColor(uint32_t) override { return 0; }
    uint32_t GetBlackIndex() override { return 0; }
    bool AttachWindow(WindowHandle) override { return false; }
};

class cMemSurface : public cSurface {
public:
    ~cMemSurface() override;
    cSurface* CreateCompatible(int width, int height) override;
    bool AllocateBits(int width, int height) override;
    // pitch x height bytes from row 0.
    bool WriteBits(OutputStream* stream) override;
    bool ReadBits(InputStream* stream) override;
    // Bytes per row: rows padded to 32 bits, 15 bits counted as 16.
    static int PitchOf(int depth, int width);
    // Exchanges the pixel blocks of two memory surfaces of the same size and depth; false, and
    // nothing changed, otherwise.
    bool ExchangePixels(cMemSurface* other);

private:
    void* m_block = nullptr;
};

class cViewSurface : public cSurface {
public:
    // Over a packed DIB: header (and masks or colour table) at header, pixels at pixels or, when
    // null, right behind the header. An unusable header leaves the view empty (width 0).
    cViewSurface(const BitmapInfoHeader* header, uint8_t* pixels, bool makePalette);
    ~cViewSurface() override;
    cSurface* CreateCompatible(int, int) override { return nullptr; }
    bool Init(int) override { return false; }
};
