// DirectDraw surfaces and the per-thread record of DirectDraw objects. ddraw.dll is loaded on
// first use, so that a system without it only reports DirectDraw as unusable.
#include "surface/win32/DDSurface.h"

#include "surface/Palette.h"
#include "surface/SurfaceLibrary.h"
#include "surface/SurfacePlatform.h"
#include "surface/win32/DCSurface.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <new>
#include <vector>

namespace {

// IID_IDirectDraw2.
const GUID kIidDirectDraw2 = {0xB3A6F3E0, 0x2B43, 0x11CF, {0xA2, 0xDE, 0x00, 0xAA, 0x00, 0xB9, 0x33, 0x56}};

// The DirectDraw objects of one thread. The record stands for one reference each on object and
// primary, which ReleaseThreadDirectDraw gives up; primaryClipper is kept only for comparison and
// holds no reference.
struct ThreadRecord {
    DWORD thread;
    IDirectDraw2* object;
    IDirectDrawSurface* primary;
    IDirectDrawClipper* primaryClipper;
};

// Guarded by SurfaceLibraryLock.
std::vector<ThreadRecord>& Records()
{
    static std::vector<ThreadRecord> records;
    return records;
}

// The result points into the vector, so it is good only while the library lock is held and until a
// record is added or erased.
ThreadRecord* FindRecord()
{
    const DWORD me = GetCurrentThreadId();
    for (ThreadRecord& r : Records())
        if (r.thread == me) return &r;
    return nullptr;
}

// Takes the pointer by reference and clears the variable it was given. Called on r->primary it
// empties the record; called on a local copy it leaves the record as it was, and the caller has to
// correct that with SetThreadDirectDraw.
template <typename T> void ReleaseCom(T*& p)
{
    if (p) p->Release();
    p = nullptr;
}

// DirectDrawCreate on the default device, normal cooperation, as IDirectDraw2.
IDirectDraw2* CreateDirectDraw()
{
    using CreateFunc = HRESULT(WINAPI*)(GUID*, IDirectDraw**, IUnknown*);
    // Loaded once and kept. The static remembers a failed load too, so later calls return null
    // without another try.
    static HMODULE module = LoadLibraryA("ddraw.dll");
    if (!module) return nullptr;
    const auto create = reinterpret_cast<CreateFunc>(reinterpret_cast<void*>(GetProcAddress(module, "DirectDrawCreate")));
    IDirectDraw* first = nullptr;
    if (!create || FAILED(create(nullptr, &first, nullptr)) || !first) return nullptr;
    IDirectDraw2* object = nullptr;
    if (FAILED(first->SetCooperativeLevel(nullptr, DDSCL_NORMAL)) ||
        FAILED(first->QueryInterface(kIidDirectDraw2, reinterpret_cast<void**>(&object))))
        object = nullptr;
    // A successful query gave object a reference of its own, so first can go on either path.
    first->Release();
    return object;
}

IDirectDrawSurface* CreatePrimarySurface(IDirectDraw2* object)
{
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS;
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    IDirectDrawSurface* primary = nullptr;
    if (FAILED(object->CreateSurface(&desc, &primary, nullptr))) return nullptr;
    return primary;
}

// The result carries a reference added by GetAttachedSurface; both callers give it back at once.
IDirectDrawSurface* AttachedBackBuffer(IDirectDrawSurface* primary)
{
    DDSCAPS caps{DDSCAPS_BACKBUFFER};
    IDirectDrawSurface* back = nullptr;
    if (!primary || FAILED(primary->GetAttachedSurface(&caps, &back))) return nullptr;
    return back;
}

// The full-screen mode set by SetDisplayMode: changed only by the thread that owns the display.
std::atomic<bool> g_fullScreen{false};
// SetDisplayMode stores the size before it raises g_fullScreen, and CreatePrimary tests the flag
// before it reads the size, so a raised flag finds a size already there.
std::atomic<int> g_fullScreenWidth{0}, g_fullScreenHeight{0};

// The last ancestor of window through GetParent (window itself without one).
HWND TopLevelWindow(HWND window)
{
    while (HWND parent = window ? GetParent(window) : nullptr) window = parent;
    return window;
}

// Holds the library lock for a scope. The scopes nest: MakeInstance keeps the lock while it calls
// GetThreadDirectDraw, which takes it again, so LockLibrary has to admit the thread that already
// holds it.
class LibraryLock {
public:
    LibraryLock() { SurfacePlatform::LockLibrary(); }
    ~LibraryLock() { SurfacePlatform::UnlockLibrary(); }
    LibraryLock(const LibraryLock&) = delete;
    LibraryLock& operator=(const LibraryLock&) = delete;
};

} // namespace

void SetThreadDirectDraw(IDirectDraw2* object, IDirectDrawSurface* primary)
{
    LibraryLock lock;
    if (ThreadRecord* r = FindRecord()) {
        // The remembered clipper was set on the old primary. Kept, it would make
        // AttachClipperToPrimary take it for already set and leave the new primary without it.
        if (r->primary != primary) r->primaryClipper = nullptr;
        r->object = object;
        r->primary = primary;
        return;
    }
    try {
        Records().push_back(ThreadRecord{GetCurrentThreadId(), object, primary, nullptr});
    } catch (const std::bad_alloc&) {
    }
}

IDirectDraw2* GetThreadDirectDraw()
{
    LibraryLock lock;
    const ThreadRecord* r = FindRecord();
    return r ? r->object : nullptr;
}

IDirectDrawSurface* GetThreadPrimarySurface()
{
    LibraryLock lock;
    const ThreadRecord* r = FindRecord();
    return r ? r->primary : nullptr;
}

// Forgets the record without releasing what it points to. A caller that still owns the references
// must release them first, as ReleaseThreadDirectDraw does.
void RemoveThreadDirectDraw()
{
    LibraryLock lock;
    auto& records = Records();
    const DWORD me = GetCurrentThreadId();
    for (size_t i = 0; i < records.size(); ++i) {
        if (records[i].thread == me) {
            records.erase(records.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    }
    // Memory is handed back only when much of it is idle: capacity 32 with 10 records leaves 22
    // spare and shrinks, capacity 16 never does.
    if (records.capacity() - records.size() > 16) records.shrink_to_fit();
}

void AttachClipperToPrimary(IDirectDrawClipper* clipper)
{
    LibraryLock lock;
    ThreadRecord* r = FindRecord();
    // BlitToScreen comes here for every copy, so a clipper that is already set costs only this
    // comparison. In full-screen mode the primary's clipper is left alone, which is why
    // RestoreDisplayMode lowers g_fullScreen before it detaches one.
    if (!r || !r->primary || r->primaryClipper == clipper || g_fullScreen) return;
    if (SUCCEEDED(r->primary->SetClipper(clipper))) r->primaryClipper = clipper;
}

namespace SurfacePlatform {

void ReleaseThreadDirectDraw()
{
    LibraryLock lock;
    if (ThreadRecord* r = FindRecord()) {
        ReleaseCom(r->primary);
        ReleaseCom(r->object);
    }
    RemoveThreadDirectDraw();
}

} // namespace SurfacePlatform

namespace {

// Clips the source rectangle to src and the target rectangle to dst, each cut moving the other
// rectangle with it; false when nothing is left.
bool ClipBoth(int& tx, int& ty, int& sx, int& sy, int& w, int& h, const RECT& src, const RECT& dst)
{
    // Worked out in 64 bits, since a caller's position plus its size may not fit an int. The
    // arguments are written back only when something is left.
    int64_t x = tx, y = ty, u = sx, v = sy, cw = w, ch = h;
    // The larger overhang at the left or top is cut from both rectangles, which keeps source and
    // target pixels paired. With sx -10, tx 50, w 40 and both left limits 0, dx is 10: the source
    // starts at 0, the target at 60, and 30 columns remain.
    const int64_t dx = std::max<int64_t>({0, src.left - u, dst.left - x});
    const int64_t dy = std::max<int64_t>({0, src.top - v, dst.top - y});
    x += dx;
    u += dx;
    cw -= dx;
    y += dy;
    v += dy;
    ch -= dy;
    // The right and bottom limits are measured from the moved starting points, so this has to
    // follow the cuts above.
    cw = std::min({cw, src.right - u, dst.right - x});
    ch = std::min({ch, src.bottom - v, dst.bottom - y});
    if (cw <= 0 || ch <= 0) return false;
    tx = static_cast<int>(x);
    ty = static_cast<int>(y);
    sx = static_cast<int>(u);
    sy = static_cast<int>(v);
    w = static_cast<int>(cw);
    h = static_cast<int>(ch);
    return true;
}

// Screen coordinates are kept well inside 32 bits so that no sum of them overflows.
constexpr RECT kAnyScreenRect{-(1 << 29), -(1 << 29), 1 << 29, 1 << 29};

void RestoreIfLost(IDirectDrawSurface* s)
{
    // Restore gives the surface its memory again but not its former pixels.
    if (s && s->IsLost() == DDERR_SURFACELOST) s->Restore();
}

IDirectDrawSurface* CreateOffscreenSurface(IDirectDraw2* object, int width, int height, bool video)
{
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    desc.dwWidth = static_cast<DWORD>(width);
    desc.dwHeight = static_cast<DWORD>(height);
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | (video ? 0 : DDSCAPS_SYSTEMMEMORY);
    IDirectDrawSurface* made = nullptr;
    if (FAILED(object->CreateSurface(&desc, &made, nullptr))) return nullptr;
    return made;
}

// Row bytes of a surface before its first lock tells the real pitch; 0 when too large.
int ProvisionalPitch(int depth, int width)
{
    // Rounds the row up to a multiple of 32 bits: 5 pixels of 24 bits are 120 bits, which become
    // 128, or 16 bytes. The 64-bit product cannot wrap, so the limit below sees the true size; a
    // depth or width of 0 or less ends as 0 too.
    const int64_t pitch = ((int64_t{depth} * width + 31) & ~int64_t{31}) / 8;
    return pitch <= 0 || pitch > 0x7FFFFFF0 ? 0 : static_cast<int>(pitch);
}

struct ModeEnumeration {
    DisplayModeCallback callback;
    void* context;
};

HRESULT WINAPI EnumerateMode(LPDDSURFACEDESC desc, LPVOID context)
{
    const auto* e = static_cast<const ModeEnumeration*>(context);
    if (!desc) return DDENUMRET_OK;
    const DisplayModeRecord mode{static_cast<int32_t>(desc->dwWidth),
                                 static_cast<int32_t>(desc->dwHeight),
                                 static_cast<int32_t>(desc->ddpfPixelFormat.dwRGBBitCount)};
    return e->callback(&mode, e->context) ? DDENUMRET_OK : DDENUMRET_CANCEL;
}

} // namespace

// Completes fresh after the model of prototype and returns it, or deletes it and returns null, so
// the caller gives up fresh either way. A missing DirectDraw object or primary surface is created
// on the way and registered, so a thread's first surface sets up what its later ones share.
cSurface* cDDSurface::MakeInstance(cDDSurface* fresh, cSurface* prototype, int width, int height,
                                   bool video)
{
    const int pitch = prototype ? ProvisionalPitch(prototype->Depth(), width) : 0;
    if (!fresh || !prototype || width < 1 || height < 1 || pitch == 0) {
        delete fresh;
        return nullptr;
    }
    LibraryLock lock;
    IDirectDraw2* object = GetThreadDirectDraw();
    IDirectDrawSurface* primary = GetThreadPrimarySurface();
    fresh->InitFromPrototype(prototype, width, height, pitch);
    auto* p = dynamic_cast<cDDSurface*>(prototype);
    fresh->m_backBufferView = p && p->m_backBufferView;
    // Decides the clean-up: an object that was there before this call may serve other surfaces and
    // stays when the creation fails.
    const bool madeHere = !object;
    if (madeHere) object = CreateDirectDraw();
    bool ok = object != nullptr;
    if (ok && !primary) {
        primary = CreatePrimarySurface(object);
        ok = primary != nullptr;
        if (ok) SetThreadDirectDraw(object, primary);
    }
    if (ok) {
        if (fresh->m_backBufferView) {
            fresh->m_surface = AttachedBackBuffer(primary);
            // The primary keeps its back buffer; a view holds no reference of its own.
            if (fresh->m_surface) fresh->m_surface->Release();
        } else {
            fresh->m_surface = CreateOffscreenSurface(object, width, height, video);
        }
        ok = fresh->m_surface != nullptr;
    }
    if (!ok) {
        OutputDebugStringA(">> cDDSurface::MakeInstance failed!\n");
        // fresh goes first, so that its surface is released before the DirectDraw object that made
        // it.
        delete fresh;
        if (madeHere && object) {
            // The pair is registered only once a primary exists, and SetThreadDirectDraw can fail
            // for lack of memory. A registered pair is released through the record, so that no
            // dead pointer stays there; otherwise the two locals have to be released here.
            if (GetThreadDirectDraw() == object) {
                SurfacePlatform::ReleaseThreadDirectDraw();
            } else {
                ReleaseCom(primary);
                ReleaseCom(object);
            }
        }
        return nullptr;
    }
    if (!fresh->ReadPixelFormat(FormatCheck::kCreation)) {
        delete fresh;
        return nullptr;
    }
    return fresh;
}

// Sets the depth from the format that DirectDraw reports for m_surface and brings the palette into
// line with it. At creation the colour masks must be known ones, while after a mode switch the bit
// count alone may decide. False leaves depth and palette as they were.
bool cDDSurface::ReadPixelFormat(FormatCheck check)
{
    DDPIXELFORMAT pf{};
    pf.dwSize = sizeof pf;
    if (!m_surface || FAILED(m_surface->GetPixelFormat(&pf))) return false;
    const DWORD bits = pf.dwRGBBitCount;
    const DWORD r = pf.dwRBitMask, g = pf.dwGBitMask, b = pf.dwBBitMask;
    const bool creation = check == FormatCheck::kCreation;
    int depth = 0;
    if (bits == 8) {
        depth = 8;
    } else if (bits == 16) {
        // Both layouts take 16 bits a pixel and differ in green: 0x03E0 is 5 bits wide and makes
        // depth 15, 0x07E0 is 6 bits wide and makes depth 16.
        if (r == 0x7C00 && g == 0x03E0 && b == 0x001F)
            depth = 15;
        else if (r == 0xF800 && g == 0x07E0 && b == 0x001F)
            depth = 16;
        else if (!creation)
            // After a mode switch unknown masks only fix two bytes per pixel.
            depth = m_info.depth == 15 ? 15 : 16;
    } else if (bits == 24 || bits == 32) {
        if (!creation || (r == 0xFF0000 && g == 0x00FF00 && b == 0x0000FF))
            depth = static_cast<int>(bits);
    }
    // Other counts have no pixel routines: drawing in them would overrun the rows.
    if (depth == 0) return false;
    SetFormat(depth);
    // Only 8-bit surfaces keep a palette. One that comes from a deeper format has none yet and
    // gets the default, which FillRect needs for its colour match.
    if (depth > 8) {
        cPalette::Release(m_info.palette);
        m_info.palette = nullptr;
    } else if (!m_info.palette) {
        m_info.palette = cPalette::FindOrCreate(&GetDefaultPalette256());
    }
    return true;
}

cSurface* cDDSurface::CreateCompatible(int width, int height)
{
    return MakeInstance(new (std::nothrow) cDDSurface, this, width, height, true);
}

cSurface* cDDSurfaceAlt::CreateCompatible(int width, int height)
{
    // The last argument false asks for system memory, where cDDSurface leaves the place to
    // DirectDraw.
    return MakeInstance(new (std::nothrow) cDDSurfaceAlt, this, width, height, false);
}

cSurface* cDDSurface::CreatePrimary()
{
    if (!g_fullScreen || !GetThreadDirectDraw() || !GetThreadPrimarySurface()) return nullptr;
    // The new surface copies the flag and becomes the primary's attached back buffer.
    const bool view = m_backBufferView;
    // MakeInstance reads the flag from its prototype, which is this surface, so it is raised for
    // the one call and then put back.
    m_backBufferView = true;
    cSurface* made = CreateCompatible(g_fullScreenWidth, g_fullScreenHeight);
    m_backBufferView = view;
    return made;
}

// The order matters: a lock or device context is given back through m_surface, so it has to go
// before the surface does. A back-buffer view skips the last release because it holds no
// reference.
cDDSurface::~cDDSurface()
{
    DropAccess();
    ReleaseClipper();
    if (!m_backBufferView) ReleaseCom(m_surface);
}

// Ends a lock or a held device context at once, however many nested calls are still open, and
// leaves the surface idle. Row pointers and contexts handed out before are dead afterwards.
void cDDSurface::DropAccess()
{
    if (m_state == kDCHeld && m_dc && m_surface) m_surface->ReleaseDC(m_dc);
    if (m_state == kLocked && m_surface) m_surface->Unlock(nullptr);
    m_dc = nullptr;
    m_info.row0 = nullptr;
    m_state = kIdle;
    m_dcCount = m_lockCount = 0;
}

void cDDSurface::ReleaseClipper()
{
    if (!m_clipper) return;
    {
        LibraryLock lock;
        ThreadRecord* r = FindRecord();
        // The primary must let go of the clipper first. The record is cleared with it, since a
        // later clipper might get the same address and would then pass for one already set.
        if (r && r->primaryClipper == m_clipper) {
            if (r->primary) r->primary->SetClipper(nullptr);
            r->primaryClipper = nullptr;
        }
    }
    ReleaseCom(m_clipper);
}

void cDDSurface::RefetchBackBuffer()
{
    if (!m_backBufferView) return;
    // GetAttachedSurface added a reference; a view holds none. Without a back buffer the view
    // is left without a surface rather than with a released one.
    m_surface = AttachedBackBuffer(GetThreadPrimarySurface());
    if (m_surface) m_surface->Release();
}

bool cDDSurface::WaitForVerticalBlank()
{
    IDirectDraw2* object = GetThreadDirectDraw();
    return object && SUCCEEDED(object->WaitForVerticalBlank(DDWAITVB_BLOCKBEGIN, nullptr));
}

void cDDSurface::SetOrigin(int x, int y)
{
    m_originX = x;
    m_originY = y;
    // With no context held the origin is only stored, and GetDC applies it to the next context it
    // fetches.
    if (m_state == kDCHeld && m_dc) SetWindowOrgEx(m_dc, x, y, nullptr);
}

uint32_t cDDSurface::GetOrigin()
{
    return (static_cast<uint32_t>(m_originY) << 16) | (static_cast<uint32_t>(m_originX) & 0xFFFF);
}

// Makes the pixels reachable through m_info.row0. A lock and a device context exclude each other,
// so this fails while a context is held, as GetDC does during a lock. Nested locks are counted:
// after two calls the first Unlock changes only the count, and the second releases the memory.
bool cDDSurface::Lock()
{
    if (m_state == kDCHeld) return false;
    if (m_state == kLocked) {
        ++m_lockCount;
        return true;
    }
    // Done for the outermost lock only; nested calls have returned above, so they do not exchange
    // m_surface under the open lock.
    RefetchBackBuffer();
    if (!m_surface) return false;
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    if (FAILED(m_surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr))) return false;
    if (!desc.lpSurface) {
        // The lock succeeded but gave no address. It is undone here, because m_state stays idle
        // and no later Unlock would reach DirectDraw.
        m_surface->Unlock(nullptr);
        return false;
    }
    m_info.row0 = static_cast<uint8_t*>(desc.lpSurface);
    // DirectDraw's own row distance replaces the provisional one, as it may be wider than the
    // pixels need.
    m_info.pitch = m_info.rowStep = static_cast<int32_t>(desc.lPitch);
    m_state = kLocked;
    m_lockCount = 1;
    return true;
}

void cDDSurface::Unlock()
{
    // An unlock that matches no lock leaves a held device context alone.
    if (m_state != kLocked) return;
    if (--m_lockCount > 0) return;
    m_surface->Unlock(nullptr);
    // The address is valid only during the lock, so the pointer and the row distances are cleared
    // with it.
    m_info.row0 = nullptr;
    m_info.pitch = m_info.rowStep = 0;
    m_state = kIdle;
}

DCHandle cDDSurface::GetDC()
{
    if (m_state == kLocked) return nullptr;
    if (m_state == kDCHeld) {
        ++m_dcCount;
        return m_dc;
    }
    RefetchBackBuffer();
    HDC dc = nullptr;
    if (!m_surface || FAILED(m_surface->GetDC(&dc)) || !dc) return nullptr;
    SetWindowOrgEx(dc, m_originX, m_originY, nullptr);
    m_dc = dc;
    m_dcCount = 1;
    m_state = kDCHeld;
    return dc;
}

void cDDSurface::ReleaseDC(DCHandle)
{
    // A release that matches no GetDC leaves a lock alone.
    if (m_state != kDCHeld) return;
    if (--m_dcCount > 0) return;
    m_surface->ReleaseDC(m_dc);
    m_dc = nullptr;
    m_state = kIdle;
}

bool cDDSurface::FillRect(int x, int y, int w, int h, uint32_t color)
{
    // DirectDraw's fill is used only while neither a lock nor a device context is held; otherwise
    // the base class does the work.
    if (m_state != kIdle || !m_surface) return cSurface::FillRect(x, y, w, h, color);
    DWORD value = 0;
    const uint32_t red = ColorR(color), green = ColorG(color), blue = ColorB(color);
    if (color != 0) {
        switch (m_info.depth) {
        case 8: value = cPalette::MatchColor(m_info.palette, color); break;
        // Each channel drops its low bits and moves to its place. Red 255, green 128, blue 0 gives
        // 31 << 11 | 32 << 5 = 0xFC00 here and 31 << 10 | 16 << 5 = 0x7E00 at depth 15.
        case 15: value = (red >> 3) << 10 | (green >> 3) << 5 | (blue >> 3); break;
        case 16: value = (red >> 3) << 11 | (green >> 2) << 5 | (blue >> 3); break;
        default: value = SwapRB(color); break;
        }
    }
    return ColorFill(x, y, w, h, value);
}

bool cDDSurface::FillRectRaw(int x, int y, int w, int h, uint32_t raw)
{
    if (m_state != kIdle || !m_surface) return cSurface::FillRectRaw(x, y, w, h, raw);
    return ColorFill(x, y, w, h, raw);
}

bool cDDSurface::ColorFill(int x, int y, int w, int h, DWORD value)
{
    // A fill has no source, but ClipBoth wants two rectangles. These copies take the source's part
    // against the very wide kAnyScreenRect, so that in practice the clip rectangle alone does the
    // cutting.
    int sx = x, sy = y;
    const RECT clip{m_info.clipLeft, m_info.clipTop, m_info.clipRight, m_info.clipBottom};
    if (!ClipBoth(x, y, sx, sy, w, h, kAnyScreenRect, clip)) return false;
    RECT r{x, y, x + w, y + h};
    DDBLTFX fx{};
    fx.dwSize = sizeof fx;
    fx.dwFillColor = value;
    return SUCCEEDED(m_surface->Blt(&r, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx));
}

bool cDDSurface::BlitToScreen(int tx, int ty, int sx, int sy, int w, int h)
{
    IDirectDrawSurface* primary = GetThreadPrimarySurface();
    if (!primary || !m_surface) return false;
    RestoreIfLost(primary);
    RestoreIfLost(m_surface);
    // Set before each copy because the surfaces of a thread share one primary, which may still
    // have another window's clipper.
    AttachClipperToPrimary(m_clipper);
    // The primary covers the whole screen, so a windowed surface adds the screen position of its
    // client area: (10, 20) in a client area that starts at (300, 200) goes to (310, 220). The
    // surface that switched the mode uses screen coordinates as they are.
    if (!m_modeOwner && m_window) {
        POINT origin{0, 0};
        ClientToScreen(m_window, &origin);
        tx = static_cast<int>(std::clamp<int64_t>(int64_t{tx} + origin.x, kAnyScreenRect.left,
                                                  kAnyScreenRect.right));
        ty = static_cast<int>(std::clamp<int64_t>(int64_t{ty} + origin.y, kAnyScreenRect.top,
                                                  kAnyScreenRect.bottom));
    }
    const RECT source{0, 0, m_info.width, m_info.height};
    // Nothing of the surface to show is not a failure.
    if (!ClipBoth(tx, ty, sx, sy, w, h, source, kAnyScreenRect)) return true;
    RECT to{tx, ty, tx + w, ty + h};
    RECT from{sx, sy, sx + w, sy + h};
    // The first try does not wait. Only when it is refused is the copy repeated with DDBLT_WAIT,
    // which holds on while the blitter is busy.
    return SUCCEEDED(primary->Blt(&to, m_surface, &from, 0, nullptr)) ||
           SUCCEEDED(primary->Blt(&to, m_surface, &from, DDBLT_WAIT, nullptr));
}

bool cDDSurface::Blit(cSurface* target, int tx, int ty, int sx, int sy, int w, int h,
                      int transparent, int effect, uint32_t param, int smooth)
{
    if (!target) return false;
    if (target->IsScreenDC()) return BlitToScreen(tx, ty, sx, sy, w, h);
    if (effect == 7)
        return GdiCopyBetween(this, target, tx, ty, w, h, sx, sy, w, h, false, effect, param);
    auto* dd = dynamic_cast<cDDSurface*>(target);
    // The direct path is a plain copy between two DirectDraw surfaces. Transparency, an effect,
    // smoothing or an open access to this surface sends the copy to the base class instead.
    if (dd && dd->m_surface && m_surface && m_state == kIdle && !transparent && effect == 0 && !smooth) {
        RestoreIfLost(GetThreadPrimarySurface());
        RestoreIfLost(m_surface);
        RestoreIfLost(dd->m_surface);
        const RECT src{0, 0, m_info.width, m_info.height};
        const RECT dst{dd->m_info.clipLeft, dd->m_info.clipTop, dd->m_info.clipRight, dd->m_info.clipBottom};
        if (!ClipBoth(tx, ty, sx, sy, w, h, src, dst)) return false;
        RECT from{sx, sy, sx + w, sy + h};
        return SUCCEEDED(dd->m_surface->BltFast(static_cast<DWORD>(tx), static_cast<DWORD>(ty),
                                                m_surface, &from, DDBLTFAST_WAIT));
    }
    return cSurface::Blit(target, tx, ty, sx, sy, w, h, transparent, effect, param, smooth);
}

bool cDDSurface::BlitFromDC(int tx, int ty, DCHandle, int sx, int sy, int w, int h, int, int,
                            uint32_t)
{
    // The source handle is not used: the pixels come from the thread's primary, so sx and sy are
    // screen coordinates.
    IDirectDrawSurface* primary = GetThreadPrimarySurface();
    if (!primary || !m_surface) return false;
    RestoreIfLost(primary);
    RestoreIfLost(m_surface);
    const RECT self{0, 0, m_info.width, m_info.height};
    // The screen side starts at 0, so a negative source position is cut and moves the target with
    // it: sx -5, tx 0, w 50 becomes sx 0, tx 5, w 45 on a surface at least 50 wide.
    if (!ClipBoth(tx, ty, sx, sy, w, h, RECT{0, 0, kAnyScreenRect.right, kAnyScreenRect.bottom}, self))
        return false;
    RECT from{sx, sy, sx + w, sy + h};
    return SUCCEEDED(m_surface->BltFast(static_cast<DWORD>(tx), static_cast<DWORD>(ty), primary,
                                        &from, DDBLTFAST_WAIT));
}

bool cDDSurface::ScrollRect(int tx, int ty, int sx, int sy, int w, int h)
{
    if (!m_surface) return false;
    // The source may be any part of the surface, while the target is held to the clip rectangle.
    const RECT src{0, 0, m_info.width, m_info.height};
    const RECT dst{m_info.clipLeft, m_info.clipTop, m_info.clipRight, m_info.clipBottom};
    if (!ClipBoth(tx, ty, sx, sy, w, h, src, dst)) return false;
    RECT from{sx, sy, sx + w, sy + h};
    RECT to{tx, ty, tx + w, ty + h};
    return SUCCEEDED(m_surface->Blt(&to, m_surface, &from, DDBLT_WAIT, nullptr));
}

bool cDDSurface::StretchFromDC(int tx, int ty, int tw, int th, DCHandle source, int sx, int sy,
                               int sw, int sh, int, int effect, uint32_t param)
{
    if (!source) return false;
    // Null while the surface is locked. If a context is already held, this call and the ReleaseDC
    // below only move the count, and the outer holder keeps its context.
    HDC dc = static_cast<HDC>(GetDC());
    if (!dc) return false;
    AttachClipperToPrimary(m_clipper);
    const bool done = StretchBlt(dc, tx, ty, tw, th, static_cast<HDC>(source), sx, sy, sw, sh,
                                 RasterOperation(effect, param));
    ReleaseDC(dc);
    return done;
}

bool cDDSurface::StretchBlitDC(cSurface* target, int tx, int ty, int tw, int th, int sx, int sy,
                               int sw, int sh, int transparent, int effect, uint32_t param)
{
    if (!target) return false;
    // GDI is needed for a raster operation (effect 7) and for a target that is a device context;
    // other stretches are left to the base class.
    if (effect != 7 && !target->IsScreenDC())
        return cSurface::StretchBlit(target, tx, ty, tw, th, sx, sy, sw, sh, transparent, effect,
                                     param, 0);
    return GdiCopyBetween(this, target, tx, ty, tw, th, sx, sy, sw, sh, true, effect, param);
}

bool cDDSurface::AttachWindow(WindowHandle window)
{
    cSurface::AttachWindow(window);
    // A view belongs to the full-screen chain and needs neither a clipper nor a client offset.
    if (m_backBufferView) return true;
    ReleaseClipper();
    m_window = nullptr;
    IDirectDraw2* object = GetThreadDirectDraw();
    if (window && object && SUCCEEDED(object->CreateClipper(0, &m_clipper, nullptr)) &&
        SUCCEEDED(m_clipper->SetHWnd(0, static_cast<HWND>(window)))) {
        // Stored only once the clipper follows the window, so BlitToScreen adds the client offset
        // only for a window that was attached successfully.
        m_window = static_cast<HWND>(window);
        return true;
    }
    OutputDebugStringA(">> cDDSurface::AttachWindow didn't succeed!\n");
    ReleaseClipper();
    return false;
}

int cDDSurface::Flip()
{
    IDirectDrawSurface* primary = GetThreadPrimarySurface();
    if (!m_backBufferView || !primary) return 0;
    HRESULT hr = primary->Flip(nullptr, DDFLIP_WAIT);
    if (SUCCEEDED(hr)) {
        IDirectDrawSurface* back = nullptr;
        DDSCAPS caps{DDSCAPS_BACKBUFFER};
        hr = primary->GetAttachedSurface(&caps, &back);
        if (SUCCEEDED(hr) && back) {
            back->Release();
            // The view is pointed at whatever is the back buffer after the flip, and the reference
            // that GetAttachedSurface added has already been given back.
            m_surface = back;
        }
    }
    return static_cast<int>(hr);
}

void cDDSurface::EnumDisplayModes(DisplayModeCallback callback, void* context)
{
    if (!callback || !SurfacePlatform::IsDirectDrawUsable()) return;
    IDirectDraw2* object = GetThreadDirectDraw();
    // Only for this enumeration: it is not registered for the thread and is released below.
    IDirectDraw2* temporary = object ? nullptr : CreateDirectDraw();
    if (!object) object = temporary;
    if (!object) return;
    ModeEnumeration e{callback, context};
    // With DDEDM_REFRESHRATES a mode is reported once for each refresh rate. The record passed on
    // has no rate, so the callback may get equal records more than once.
    object->EnumDisplayModes(DDEDM_REFRESHRATES | DDEDM_STANDARDVGAMODES, nullptr, &e, EnumerateMode);
    ReleaseCom(temporary);
}

bool cDDSurface::SetDisplayMode(WindowHandle window, int width, int height, int depth)
{
    if (width < 1 || height < 1 || ProvisionalPitch(depth, width) == 0) return false;
    if (!SurfacePlatform::IsDirectDrawUsable()) return false;
    // The top-level window is the one restyled, so its own rectangle and style are the ones to
    // give back; both are read before DirectDraw's exclusive mode touches the window.
    HWND top = TopLevelWindow(static_cast<HWND>(window));
    // On a repeated switch the window already has its full-screen size and popup style; saving
    // those would lose the values that RestoreDisplayMode has to give back.
    const bool firstSwitch = !m_modeOwner;
    if (firstSwitch && top) {
        GetWindowRect(top, &m_savedRect);
        m_savedStyle = GetWindowLongPtrA(top, GWL_STYLE);
    }
    IDirectDraw2* object = GetThreadDirectDraw();
    const bool madeHere = !object;
    if (madeHere && !(object = CreateDirectDraw())) return false;
    if (FAILED(object->SetCooperativeLevel(top, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE | DDSCL_ALLOWREBOOT))) {
        if (madeHere) object->Release();
        return false;
    }
    AttachClipperToPrimary(nullptr);
    if (FAILED(object->SetDisplayMode(static_cast<DWORD>(width), static_cast<DWORD>(height),
                                      static_cast<DWORD>(depth), 0, 0))) {
        object->SetCooperativeLevel(top, DDSCL_NORMAL);
        // The object is not registered yet, so nobody else would release one that was made here.
        if (madeHere) object->Release();
        return false;
    }
    // The old surface is let go in order: first the open access, then the clipper, which is still
    // recorded for the old primary, then the surface itself unless it was only a view.
    DropAccess();
    ReleaseClipper();
    if (!m_backBufferView) ReleaseCom(m_surface);
    // From here on the surface owns a surface of its own.
    m_surface = nullptr;
    m_backBufferView = false;
    IDirectDrawSurface* primary = GetThreadPrimarySurface();
    // The old primary has to go before CreatePrimarySurface asks for another, as a DirectDraw
    // object has one primary at a time. This clears only the local pointer; the record is
    // corrected by the next call.
    ReleaseCom(primary);
    // Registered without a primary, so that no released one stays on record and a restore
    // below finds the object.
    SetThreadDirectDraw(object, nullptr);
    primary = CreatePrimarySurface(object);
    if (primary) m_surface = CreateOffscreenSurface(object, width, height, false);
    if (m_surface) {
        // The new primary goes on record only when the off-screen surface exists as well. The
        // failure path below depends on that to tell who releases it.
        SetThreadDirectDraw(object, primary);
        m_info.width = width;
        m_info.height = height;
        m_info.pitch = m_info.rowStep = ProvisionalPitch(m_info.depth, width);
        ResetClipRect();
    }
    if (!m_surface || !ReadPixelFormat(FormatCheck::kModeSwitch)) {
        ReleaseCom(m_surface);
        // A primary that is not on record has no other owner and is released here. A registered
        // one is left to RestoreDisplayMode, which would otherwise release it a second time.
        if (GetThreadPrimarySurface() != primary) ReleaseCom(primary);
        RestoreDisplayMode(window);
        if (madeHere) SurfacePlatform::ReleaseThreadDirectDraw();
        return false;
    }
    if (top) {
        SetWindowLongPtrA(top, GWL_STYLE, static_cast<LONG_PTR>(WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN));
        SetWindowPos(top, HWND_TOP, 0, 0, width, height, SWP_NOZORDER | SWP_SHOWWINDOW);
    }
    RECT screen{0, 0, width, height};
    DDBLTFX fx{};
    fx.dwSize = sizeof fx;
    fx.dwFillColor = 0;
    primary->Blt(&screen, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx);
    // Marked only now that nothing can fail any more. On a failed first switch RestoreDisplayMode
    // therefore finds no owner and leaves the window alone, which has not been restyled at that
    // point.
    m_modeOwner = true;
    g_fullScreenWidth = width;
    g_fullScreenHeight = height;
    g_fullScreen = true;
    return true;
}

int cDDSurface::RestoreDisplayMode(WindowHandle window)
{
    // Lowered first, because AttachClipperToPrimary does nothing while it is set and the clipper
    // below would stay attached.
    g_fullScreen = false;
    IDirectDraw2* object = GetThreadDirectDraw();
    if (!object) return 0;
    AttachClipperToPrimary(nullptr);
    if (FAILED(object->RestoreDisplayMode())) return 0;
    IDirectDrawSurface* primary = GetThreadPrimarySurface();
    ReleaseCom(primary);
    // Clears the pointer just released, so that a return further down leaves no dead primary on
    // record.
    SetThreadDirectDraw(object, nullptr);
    HWND top = TopLevelWindow(static_cast<HWND>(window));
    if (FAILED(object->SetCooperativeLevel(top, DDSCL_NORMAL))) return 0;
    primary = CreatePrimarySurface(object);
    if (!primary) return 0;
    // Only the surface that switched the mode holds the saved rectangle and style. The flag drops
    // after the window has its old place back, so an early return above keeps the saved values for
    // another call.
    if (m_modeOwner) {
        if (top) {
            SetWindowLongPtrA(top, GWL_STYLE, m_savedStyle);
            SetWindowPos(top, nullptr, m_savedRect.left, m_savedRect.top,
                         m_savedRect.right - m_savedRect.left, m_savedRect.bottom - m_savedRect.top,
                         SWP_NOZORDER);
        }
        m_modeOwner = false;
    }
    SetThreadDirectDraw(object, primary);
    return 0;
}

// Takes over what RestoreDisplayMode needs, so that this surface can give the window back in place
// of other. A null pointer or another kind of surface changes nothing.
void cDDSurface::TakeDisplayState(cSurface* other)
{
    auto* o = dynamic_cast<cDDSurface*>(other);
    if (!o) return;
    m_modeOwner = o->m_modeOwner;
    m_savedRect = o->m_savedRect;
    m_savedStyle = o->m_savedStyle;
}
