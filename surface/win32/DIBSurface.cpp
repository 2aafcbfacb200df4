// DIB-section and display surfaces: pixels in a DIB section, drawn on by the generic routines
// and by GDI through a memory device context.
#include "surface/win32/DIBSurface.h"

#include "surface/DibHeader.h"
#include "surface/Palette.h"
#include "surface/win32/DCSurface.h"

#include <cstring>
#include <memory>
#include <new>

namespace {

// BITMAPINFO with room for 256 colour slots: 1064 bytes.
struct DibInfo {
    BITMAPINFOHEADER header;
    // Holds one of three things, depending on what MakeSection builds: RGBQUAD colours, the three
    // channel masks of a 16-bit section, or an array of 16-bit palette indices.
    uint32_t colors[256];
};

// ChangeDisplaySettingsA reads only the members flagged here, so the refresh rate is left to the
// driver.
constexpr DWORD kSwitchFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;
constexpr LONG_PTR kPopupStyle = WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;

} // namespace

cDIBSurface::cDIBSurface() { m_savedMode.dmSize = sizeof(DEVMODEA); }

cDIBSurface::~cDIBSurface()
{
    // The DC goes first: GDI will not delete a bitmap that is still selected into a device
    // context.
    CloseDC();
    if (m_section) DeleteObject(m_section);
}

bool cDIBSurface::Init(int depth)
{
    if (!cSurface::Init(depth)) return false;
    m_info.bottomUp = 1;
    m_header.biSize = sizeof(BITMAPINFOHEADER);
    m_header.biPlanes = 1;
    // Depth 15 is stored in 16-bit pixels. BI_RGB at 16 bits means 5-5-5 to GDI, so that depth
    // needs no masks.
    m_header.biBitCount = static_cast<WORD>(depth == 15 ? 16 : depth);
    m_header.biCompression = BI_RGB;
    return true;
}

// Fills made with this surface's format at the new size and creates its pixel memory. On failure
// made may be half set up; the callers' unique_ptr then destroys it, along with any section it
// got.
bool cDIBSurface::MakeSection(cDIBSurface* made, int width, int height)
{
    const int pitch = GetDIBRowBytes(width, m_header.biBitCount);
    // Multiplied in 64 bits so the test itself cannot overflow: 30000 x 30000 at 32 bits has a
    // pitch of 120000 and needs 3,600,000,000 bytes, which is refused. Past this point pitch *
    // height fits in an int.
    if (int64_t{pitch} * height > 0x7FFFFFF0) return false;
    made->InitFromPrototype(this, width, height, pitch);
    made->m_window = m_window;
    made->m_header = m_header;
    made->m_header.biWidth = width;
    made->m_header.biHeight = height;
    made->m_header.biSizeImage = static_cast<DWORD>(pitch * height);
    DibInfo bi{};
    bi.header = made->m_header;
    UINT usage = DIB_RGB_COLORS;
    if (m_info.depth == 16) {
        // Without explicit masks GDI would read 16-bit pixels as 5-5-5; these three give 5-6-5.
        bi.header.biCompression = BI_BITFIELDS;
        bi.colors[0] = 0xF800;
        bi.colors[1] = 0x07E0;
        bi.colors[2] = 0x001F;
    } else if (m_info.depth <= 8 && m_info.palette) {
        PaletteEntriesToRGBQuads(reinterpret_cast<uint8_t*>(bi.colors), m_info.palette->entries, 256);
    } else if (m_info.depth <= 8) {
        // With no palette the table holds indices instead of colours, each slot naming itself:
        // depth 4 writes 0 to 15. DIB_PAL_COLORS makes GDI look them up in the palette of the DC
        // passed to CreateDIBSection.
        auto* indices = reinterpret_cast<uint16_t*>(bi.colors);
        for (int i = 0; i < (1 << m_info.depth); ++i) indices[i] = static_cast<uint16_t>(i);
        usage = DIB_PAL_COLORS;
    }
    HDC windowDC = ::GetDC(m_window);
    HDC memDC = windowDC ? CreateCompatibleDC(windowDC) : nullptr;
    void* bits = nullptr;
    if (memDC)
        made->m_section = CreateDIBSection(memDC, reinterpret_cast<BITMAPINFO*>(&bi), usage, &bits,
                                           nullptr, 0);
    // The DC is needed only for the creation call; the section lives on without it until OpenDC
    // selects it into another.
    if (memDC) DeleteDC(memDC);
    if (windowDC) ::ReleaseDC(m_window, windowDC);
    if (!made->m_section || !bits) return false;
    made->m_info.pixelBlock = static_cast<uint8_t*>(bits);
    // A positive biHeight makes the section bottom-up, so the top row is last in memory: with
    // height 3 and pitch 8, row0 is bits + 16.
    made->m_info.row0 = static_cast<uint8_t*>(bits) + static_cast<intptr_t>(height - 1) * pitch;
    return true;
}

cSurface* cDIBSurface::CreateCompatible(int width, int height)
{
    std::unique_ptr<cDIBSurface> made(new (std::nothrow) cDIBSurface);
    if (!made || !MakeSection(made.get(), width, height)) return nullptr;
    return made.release();
}

cSurface* cDisplaySurface::CreateCompatible(int width, int height)
{
    std::unique_ptr<cDisplaySurface> made(new (std::nothrow) cDisplaySurface);
    // The memory DC is opened as part of creation, so a surface whose DC cannot be made is
    // discarded here.
    if (!made || !MakeSection(made.get(), width, height) || !made->OpenDC()) return nullptr;
    return made.release();
}

void cDIBSurface::LoadColorTable()
{
    // SetDIBColorTable acts on the section selected into the DC, so nothing happens while the DC
    // is closed. OpenDC calls this again, which picks up a palette set in the meantime.
    if (m_memDC && m_info.depth <= 8 && m_info.palette) {
        RGBQUAD quads[256];
        PaletteEntriesToRGBQuads(reinterpret_cast<uint8_t*>(quads), m_info.palette->entries, 256);
        SetDIBColorTable(m_memDC, 0, 1u << m_info.depth, quads);
    }
}

HDC cDIBSurface::OpenDC()
{
    // Repeated calls return the DC that is already open, with its state untouched.
    if (m_memDC) return m_memDC;
    if (!m_section) return nullptr;
    HDC windowDC = ::GetDC(m_window);
    if (!windowDC) return nullptr;
    m_memDC = CreateCompatibleDC(windowDC);
    ::ReleaseDC(m_window, windowDC);
    if (!m_memDC) return nullptr;
    // The DC's original bitmap is kept because CloseDC must put it back before deleting the DC.
    m_previous = SelectObject(m_memDC, m_section);
    if (!m_previous || m_previous == HGDI_ERROR) {
        DeleteDC(m_memDC);
        m_memDC = nullptr;
        return nullptr;
    }
    LoadColorTable();
    // The origin is the logical point that falls on the top-left pixel: with origin (10, 20),
    // drawing at (10, 20) lands on pixel (0, 0).
    SetWindowOrgEx(m_memDC, m_originX, m_originY, nullptr);
    return m_memDC;
}

void cDIBSurface::CloseDC()
{
    if (!m_memDC) return;
    SelectObject(m_memDC, m_previous);
    DeleteDC(m_memDC);
    m_memDC = nullptr;
}

DCHandle cDIBSurface::GetDC() { return OpenDC(); }
// The handle is ignored and no count is kept: one release closes the DC, however many GetDC calls
// returned it.
void cDIBSurface::ReleaseDC(DCHandle) { CloseDC(); }

bool cDIBSurface::Lock()
{
    // GDI drawing through the memory device context may still be queued.
    GdiFlush();
    return cSurface::Lock();
}

// Only stores the values; OpenDC applies them when it next creates a DC.
void cDIBSurface::SetOrigin(int x, int y)
{
    m_originX = x;
    m_originY = y;
}

void cDisplaySurface::SetOrigin(int x, int y)
{
    cDIBSurface::SetOrigin(x, y);
    // An open DC would otherwise keep the old origin, since OpenDC returns it unchanged.
    if (m_memDC) SetWindowOrgEx(m_memDC, x, y, nullptr);
}

uint32_t cDIBSurface::GetOrigin()
{
    // Y goes in the high 16 bits and x in the low 16. The mask keeps a negative x out of y's half:
    // x = -1, y = 5 gives 0x0005FFFF.
    return static_cast<uint32_t>(m_originY) << 16 | (static_cast<uint32_t>(m_originX) & 0xFFFF);
}

bool cDIBSurface::BlitFromDC(int tx, int ty, DCHandle source, int sx, int sy, int w, int h, int,
                             int effect, uint32_t param)
{
    if (!source) return false;
    HDC dc = static_cast<HDC>(GetDC());
    if (!dc) return false;
    const bool done =
        BitBlt(dc, tx, ty, w, h, static_cast<HDC>(source), sx, sy, RasterOperation(effect, param));
    ReleaseDC(dc);
    return done;
}

bool cDIBSurface::StretchFromDC(int tx, int ty, int tw, int th, DCHandle source, int sx, int sy,
                                int sw, int sh, int, int effect, uint32_t param)
{
    if (!source) return false;
    HDC dc = static_cast<HDC>(GetDC());
    if (!dc) return false;
    const bool done = StretchBlt(dc, tx, ty, tw, th, static_cast<HDC>(source), sx, sy, sw, sh,
                                 RasterOperation(effect, param));
    ReleaseDC(dc);
    return done;
}

bool cDIBSurface::Blit(cSurface* target, int tx, int ty, int sx, int sy, int w, int h,
                       int transparent, int effect, uint32_t param, int smooth)
{
    if (!target) return false;
    // The software routines handle everything except effect 7 and targets that are screen DCs,
    // which go through GDI. The GDI path takes neither transparent nor smooth.
    if (effect != 7 && !target->IsScreenDC())
        return cSurface::Blit(target, tx, ty, sx, sy, w, h, transparent, effect, param, smooth);
    return GdiCopyBetween(this, target, tx, ty, w, h, sx, sy, w, h, false, effect, param);
}

bool cDIBSurface::StretchBlitDC(cSurface* target, int tx, int ty, int tw, int th, int sx, int sy,
                                int sw, int sh, int transparent, int effect, uint32_t param)
{
    if (!target) return false;
    if (effect != 7 && !target->IsScreenDC())
        return cSurface::StretchBlit(target, tx, ty, tw, th, sx, sy, sw, sh, transparent, effect,
                                     param, 0);
    // Both sizes must shrink: 200x100 to 100x50 takes this path, 200x100 to 100x100 goes straight
    // to GDI.
    if (sw > tw && sh > th) {
        // Shrinking both ways: GDI would drop rows, so stretch in software first.
        std::unique_ptr<cSurface> temp(CreateCompatible(tw, th));
        // The intermediate stretch is a plain copy; transparency and effect are left to the final
        // blit, so they are applied once.
        if (!temp || !cSurface::StretchBlit(temp.get(), 0, 0, tw, th, sx, sy, sw, sh, 0, 0, 0, 0))
            return false;
        return temp->Blit(target, tx, ty, 0, 0, tw, th, transparent, effect, param, 0);
    }
    return GdiCopyBetween(this, target, tx, ty, tw, th, sx, sy, sw, sh, true, effect, param);
}

bool cDIBSurface::SetPalette(cPalette* palette, int remap)
{
    // The section's colour table changes only with the palette (palettes are never changed
    // in place).
    const bool changed = palette != m_info.palette;
    const bool done = cSurface::SetPalette(palette, remap);
    if (m_info.depth == 8 && changed) LoadColorTable();
    return done;
}

bool cDIBSurface::AttachWindow(WindowHandle window)
{
    // Used only as the reference window for later device contexts; a null window makes ::GetDC
    // return the screen's DC. An existing section is not rebuilt.
    m_window = static_cast<HWND>(window);
    return true;
}

void cDIBSurface::EnumDisplayModes(DisplayModeCallback callback, void* context)
{
    DEVMODEA mode{};
    mode.dmSize = sizeof mode;
    // Ends when Windows has no mode with index n, or earlier when the callback returns 0.
    for (DWORD n = 0; EnumDisplaySettingsA(nullptr, n, &mode); ++n) {
        const DisplayModeRecord record{static_cast<int32_t>(mode.dmPelsWidth),
                                       static_cast<int32_t>(mode.dmPelsHeight),
                                       static_cast<int32_t>(mode.dmBitsPerPel)};
        if (callback(&record, context) == 0) break;
    }
}

bool cDIBSurface::SetDisplayMode(WindowHandle window, int width, int height, int depth)
{
    HWND hwnd = static_cast<HWND>(window);
    // The window rectangle and mode are recorded before the first change only, so a second switch
    // without a restore still leads back to the original desktop. A failed change leaves
    // m_switched clear, and the next attempt records them afresh.
    if (!m_switched) {
        if (hwnd) GetWindowRect(hwnd, &m_savedRect);
        m_savedMode.dmSize = sizeof m_savedMode;
        EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &m_savedMode);
    }
    DEVMODEA mode{};
    mode.dmSize = sizeof mode;
    mode.dmFields = kSwitchFields;
    mode.dmPelsWidth = static_cast<DWORD>(width);
    mode.dmPelsHeight = static_cast<DWORD>(height);
    mode.dmBitsPerPel = static_cast<DWORD>(depth);
    if (ChangeDisplaySettingsA(&mode, 0) != DISP_CHANGE_SUCCESSFUL) return false;
    if (hwnd) {
        // The style saved by a first switch stays the one to restore.
        const LONG_PTR style = GetWindowLongPtrA(hwnd, GWL_STYLE);
        if (!m_switched) m_savedStyle = style;
        SetWindowLongPtrA(hwnd, GWL_STYLE, kPopupStyle);
        SetWindowPos(hwnd, nullptr, 0, 0, width, height, SWP_NOZORDER | SWP_SHOWWINDOW);
    }
    m_switched = true;
    return true;
}

int cDIBSurface::RestoreDisplayMode(WindowHandle window)
{
    if (!m_switched) return 0;
    const LONG code = ChangeDisplaySettingsA(&m_savedMode, 0);
    // m_switched stays set on failure, so the restore can be tried again. A return of 0 means
    // restored or nothing to restore.
    if (code != DISP_CHANGE_SUCCESSFUL) return code;
    HWND hwnd = static_cast<HWND>(window);
    if (hwnd) {
        SetWindowLongPtrA(hwnd, GWL_STYLE, m_savedStyle);
        // SetWindowPos takes a size, not corners: left 100 and right 740 give a width of 640.
        SetWindowPos(hwnd, nullptr, m_savedRect.left, m_savedRect.top,
                     m_savedRect.right - m_savedRect.left, m_savedRect.bottom - m_savedRect.top,
                     SWP_NOZORDER);
    }
    m_switched = false;
    return 0;
}

// Lets this surface undo a mode switch made through other. The state is copied, not moved, so
// other still counts as switched; null or a surface of another class changes nothing.
void cDIBSurface::TakeDisplayState(cSurface* other)
{
    auto* o = dynamic_cast<cDIBSurface*>(other);
    if (!o) return;
    m_switched = o->m_switched;
    m_savedRect = o->m_savedRect;
    m_savedMode = o->m_savedMode;
    m_savedStyle = o->m_savedStyle;
}
