// Shared 256-entry palettes: one object per distinct palette in each thread's list, with a
// lazily built 32 KB inverse table from 15-bit RGB to index.
#pragma once

#include <cstdint>

// Same layout as the Windows PALETTEENTRY.
struct PaletteEntry {
    uint8_t red, green, blue, flags;
    uint32_t Color() const { return red | (green << 8) | (blue << 16); }
};

// Same layout as the Windows LOGPALETTE with 256 entries.
struct LogPalette {
    uint16_t version = 0x300;
    uint16_t count = 256;
    PaletteEntry entries[256] = {};
};

// The 15-bit key of a colour value, index of the inverse table.
inline uint32_t ColorKey15(uint32_t c)
{
    return (((c & 0xFF) >> 3) << 10) | (((c >> 8 & 0xFF) >> 3) << 5) | ((c >> 16 & 0xFF) >> 3);
}

class cPalette {
public:
    uint16_t version = 0x300;
    uint16_t count = 256;
    PaletteEntry entries[256] = {};
    uint8_t* inverse = nullptr;   // 32768 cells; 0 means not yet known
    void* gdiPalette = nullptr;   // HPALETTE, made on first request (Windows build)
    uint32_t darkestIndex = 1;
    uint32_t refCount = 0;

    // An equal palette of the calling thread with a reference added, or a new one; null when the
    // thread is not registered or memory runs out.
    static cPalette* FindOrCreate(const LogPalette* lp);
    static cPalette* Find(const LogPalette* lp);
    static void AddRef(cPalette* p);
    static void Release(cPalette* p);
    static void Destroy(cPalette* p);
    static void* GetHPalette(cPalette* p);
    static bool BuildInverseTable(cPalette* p);
    static uint32_t ColorToIndex(cPalette* p, uint32_t color);
    static uint32_t MatchColor(cPalette* p, uint32_t color);

private:
    friend void ReleaseThreadPaletteRecord();
    cPalette() = default;
    ~cPalette();
    static bool Matches(const cPalette* p, const LogPalette* lp);
};

cPalette* GetThreadDefaultPalette();
bool ReserveSystemColors(PaletteEntry* dst, const PaletteEntry* src);
cPalette* MakeSystemPalette(cPalette* p);
void PaletteEntriesToRGBQuads(uint8_t* dst, const PaletteEntry* src, int count);
void RGBQuadsToPaletteEntries(PaletteEntry* dst, const uint8_t* src, int count);
void AddThreadPaletteRecord();
void ReleaseThreadPaletteRecord();
// Number of palettes in the calling thread's list (0 when it has no record).
int ThreadPaletteCount();
