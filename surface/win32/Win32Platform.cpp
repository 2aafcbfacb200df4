// The Windows side of the 2D library's platform services: the library lock, the processor type,
// the screen's system palette, the GDI kinds and GDI palettes, and text drawing through GDI.
#include "surface/Palette.h"
#include "surface/SurfaceLibrary.h"
#include "surface/SurfacePlatform.h"
#include "surface/SurfaceRef.h"
#include "surface/win32/DCSurface.h"
#include "surface/win32/DDSurface.h"
#include "surface/win32/DIBSurface.h"

#include <windows.h>
// The surface operation DrawText is not the Windows macro of that name.
#undef DrawText

#include <new>

namespace SurfacePlatform {

namespace {
CRITICAL_SECTION* LibraryLock()
{
    static CRITICAL_SECTION* lock = [] {
        auto* cs = new CRITICAL_SECTION;
        InitializeCriticalSection(cs);
        return cs;
    }();
    return lock;
}
} // namespace

void LockLibrary() { EnterCriticalSection(LibraryLock()); }
void UnlockLibrary() { LeaveCriticalSection(LibraryLock()); }

int ProcessorLevel()
{
    SYSTEM_INFO info{};
    GetSystemInfo(&info);
    switch (info.dwProcessorType) {
    case PROCESSOR_INTEL_386:
    case PROCESSOR_INTEL_486: return 0;
    case PROCESSOR_INTEL_PENTIUM: return 1;
    default: return 2;
    }
}

void CompleteDefaultPalettes(LogPalette* palette16, LogPalette* palette256)
{
    palette16->version = palette256->version = 0x300;
    palette16->count = 16;
    palette256->count = 256;
    HDC screen = GetDC(nullptr);
    if (!screen) return;
    const int colors = (1 << (GetDeviceCaps(screen, BITSPIXEL) * GetDeviceCaps(screen, PLANES))) & 0xFFFF;
    if (GetDeviceCaps(screen, RASTERCAPS) & RC_PALETTE) {
        PALETTEENTRY system[256];
        if (colors == 16 && GetSystemPaletteEntries(screen, 0, 16, system) == 16) {
            for (int i = 0; i < 16; ++i)
                palette16->entries[i] = {system[i].peRed, system[i].peGreen, system[i].peBlue, 0};
        } else if (colors == 256 && GetSystemPaletteEntries(screen, 0, 256, system) == 256) {
            for (int i = 0; i < 256; ++i)
                if (i < 10 || i >= 246)
                    palette256->entries[i] = {system[i].peRed, system[i].peGreen, system[i].peBlue, 0};
        }
    }
    ReleaseDC(nullptr, screen);
}

cSurface* NewPrototype(PrototypeKind kind)
{
    switch (kind) {
    case kDIB: return new (std::nothrow) cDIBSurface;
    case kDisplay: return new (std::nothrow) cDisplaySurface;
    case kDirectDraw: return new (std::nothrow) cDDSurface;
    case kDirectDrawAlt: return new (std::nothrow) cDDSurfaceAlt;
    }
    return nullptr;
}

cSurface* NewWindowSurface(void* dc)
{
    if (dc) return new (std::nothrow) cDCSurface(static_cast<HDC>(dc), nullptr, false);
    HDC screen = GetDC(nullptr);
    if (!screen) return nullptr;
    cSurface* made = new (std::nothrow) cDCSurface(screen, nullptr, true);
    if (!made) ReleaseDC(nullptr, screen);
    return made;
}

bool IsDirectDrawUsable()
{
    LockLibrary();
    // The DirectDraw prototype is reached directly: GetPrototypeSurface would run this test.
    bool usable = false;
    try {
        cSurfaceRef test;
        cSurface* dd = new (std::nothrow) cDDSurface;
        if (dd && dd->Init(8)) {
            cSurfaceRef ddProto;
            cSurfaceRef::TakeSurface(&ddProto, dd);
            dd = nullptr;
            if (test.Create(32, 32, &ddProto)) {
                usable = test.Surface()->Lock();
                test.Surface()->Unlock();
            }
        }
        delete dd;
    } catch (...) {
        usable = false;
    }
    UnlockLibrary();
    return usable;
}

void* CreateGdiPalette(const LogPalette* lp)
{
    return CreatePalette(reinterpret_cast<const LOGPALETTE*>(lp));
}

void DeleteGdiPalette(void* palette) { DeleteObject(static_cast<HPALETTE>(palette)); }

} // namespace SurfacePlatform

int cSurface::DrawTextDirect(const char* text, int length, int x, int y, uint32_t align,
                             const SurfaceRect* clip, uint32_t color, FontHandle font)
{
    HDC dc = static_cast<HDC>(GetDC());
    if (!dc) return 0;
    HGDIOBJ oldFont = font ? SelectObject(dc, static_cast<HFONT>(font)) : nullptr;
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    const COLORREF oldColor = SetTextColor(dc, color);
    const UINT oldAlign = GetTextAlign(dc);
    SetTextAlign(dc, align);
    const int answer = ExtTextOutA(dc, x, y, ETO_CLIPPED, reinterpret_cast<const RECT*>(clip), text,
                                   static_cast<UINT>(length), nullptr);
    if (oldAlign != GDI_ERROR) SetTextAlign(dc, oldAlign);
    SetTextColor(dc, oldColor);
    SetBkMode(dc, oldMode);
    if (oldFont) SelectObject(dc, oldFont);
    ReleaseDC(dc);
    return answer;
}

int cSurface::DrawTextBoxDirect(const char* text, int length, SurfaceRect* rect, uint32_t format,
                                uint32_t color, FontHandle font, int leftMargin, int rightMargin,
                                int tabLength)
{
    HDC dc = static_cast<HDC>(GetDC());
    if (!dc) return 0;
    HGDIOBJ oldFont = font ? SelectObject(dc, static_cast<HFONT>(font)) : nullptr;
    const bool measure = (format & DT_CALCRECT) != 0;
    int oldMode = 0;
    COLORREF oldColor = 0;
    if (!measure) {
        oldMode = SetBkMode(dc, TRANSPARENT);
        oldColor = SetTextColor(dc, color);
    }
    DRAWTEXTPARAMS params{sizeof(DRAWTEXTPARAMS), tabLength, leftMargin, rightMargin, 0};
    const int answer = DrawTextExA(dc, const_cast<char*>(text), length,
                                   reinterpret_cast<RECT*>(rect), format, &params);
    if (!measure) {
        SetTextColor(dc, oldColor);
        SetBkMode(dc, oldMode);
    }
    if (oldFont) SelectObject(dc, oldFont);
    ReleaseDC(dc);
    return answer;
}
