// DirectDraw surfaces and the per-thread record of DirectDraw objects. ddraw.dll is loaded on
// first use, so that a system without it only reports DirectDraw as unusable.
#include "surface/win32/DDSurface.h"

#include "surface/Palette.h"
#include "surface/SurfacePlatform.h"

#include <algorithm>
#include <new>
#include <vector>

namespace {

// IID_IDirectDraw2.
const GUID kIidDirectDraw2 = {0xB3A6F3E0, 0x2B43, 0x11CF, {0xA2, 0xDE, 0x00, 0xAA, 0x00, 0xB9, 0x33, 0x56}};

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

ThreadRecord* FindRecord()
{
    const DWORD me = GetCurrentThreadId();
    for (ThreadRecord& r : Records())
        if (r.thread == me) return &r;
    return nullptr;
}

template <typename T> void ReleaseCom(T*& p)
{
    if (p) p->Release();
    p = nullptr;
}

// DirectDrawCreate on the default device, normal cooperation, as IDirectDraw2.
IDirectDraw2* CreateDirectDraw()
{
    using CreateFunc = HRESULT(WINAPI*)(GUID*, IDirectDraw**, IUnknown*);
    static HMODULE module = LoadLibraryA("ddraw.dll");
    if (!module) return nullptr;
    const auto create = reinterpret_cast<CreateFunc>(reinterpret_cast<void*>(GetProcAddress(module, "DirectDrawCreate")));
    IDirectDraw* first = nullptr;
    if (!create || FAILED(create(nullptr, &first, nullptr)) || !first) return nullptr;
    IDirectDraw2* object = nullptr;
    if (FAILED(first->SetCooperativeLevel(nullptr, DDSCL_NORMAL)) ||
        FAILED(first->QueryInterface(kIidDirectDraw2, reinterpret_cast<void**>(&object))))
        object = nullptr;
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

IDirectDrawSurface* AttachedBackBuffer(IDirectDrawSurface* primary)
{
    DDSCAPS caps{DDSCAPS_BACKBUFFER};
    IDirectDrawSurface* back = nullptr;
    if (!primary || FAILED(primary->GetAttachedSurface(&caps, &back))) return nullptr;
    return back;
}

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
    if (records.capacity() - records.size() > 16) records.shrink_to_fit();
}

void AttachClipperToPrimary(IDirectDrawClipper* clipper)
{
    LibraryLock lock;
    ThreadRecord* r = FindRecord();
    if (!r || !r->primary || r->primaryClipper == clipper) return;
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

cSurface* cDDSurface::MakeInstance(cDDSurface* fresh, cSurface* prototype, int width, int height,
                                   bool video)
{
    if (!fresh || !prototype) {
        delete fresh;
        return nullptr;
    }
    LibraryLock lock;
    IDirectDraw2* object = GetThreadDirectDraw();
    IDirectDrawSurface* primary = GetThreadPrimarySurface();
    bool madeHere = false;
    fresh->InitFromPrototype(prototype, width, height, ((prototype->Depth() * width + 31) & ~31) / 8);
    auto* p = dynamic_cast<cDDSurface*>(prototype);
    fresh->m_backBufferView = p && p->m_backBufferView;
    bool ok = true;
    if (!object) {
        object = CreateDirectDraw();
        madeHere = object != nullptr;
        ok = madeHere;
    }
    if (ok && !primary) {
        primary = CreatePrimarySurface(object);
        ok = primary != nullptr;
        if (ok) SetThreadDirectDraw(object, primary);
    }
    if (ok) {
        if (fresh->m_backBufferView) {
            fresh->m_surface = AttachedBackBuffer(primary);
        } else {
            DDSURFACEDESC desc{};
            desc.dwSize = sizeof desc;
            desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
            desc.dwWidth = static_cast<DWORD>(width);
            desc.dwHeight = static_cast<DWORD>(height);
            desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | (video ? 0 : DDSCAPS_SYSTEMMEMORY);
            if (FAILED(object->CreateSurface(&desc, &fresh->m_surface, nullptr))) fresh->m_surface = nullptr;
        }
        ok = fresh->m_surface != nullptr;
    }
    if (!ok) {
        OutputDebugStringA(">> cDDSurface::MakeInstance failed!\n");
        delete fresh;
        if (madeHere) {
            if (GetThreadPrimarySurface() == primary) {
                ReleaseCom(primary);
                RemoveThreadDirectDraw();
            }
            ReleaseCom(object);
        }
        return nullptr;
    }
    DDPIXELFORMAT pf{};
    pf.dwSize = sizeof pf;
    fresh->m_surface->GetPixelFormat(&pf);
    const DWORD bits = pf.dwRGBBitCount;
    const DWORD r = pf.dwRBitMask, g = pf.dwGBitMask, b = pf.dwBBitMask;
    int depth = fresh->Depth();
    if (bits == 8) {
        depth = 8;
    } else if (bits == 16) {
        if (r == 0x7C00 && g == 0x03E0 && b == 0x001F) depth = 15;
        else if (r == 0xF800 && g == 0x07E0 && b == 0x001F) depth = 16;
        else depth = 0;
    } else if (bits == 24 || bits == 32) {
        depth = (r == 0xFF0000 && g == 0x00FF00 && b == 0x0000FF) ? static_cast<int>(bits) : 0;
    } else if (bits == 1 || bits == 4) {
        depth = 0;
    }
    if (depth == 0) {
        delete fresh;
        return nullptr;
    }
    fresh->SetFormat(depth);
    if (depth > 8) {
        cPalette::Release(fresh->m_info.palette);
        fresh->m_info.palette = nullptr;
    }
    return fresh;
}

cDDSurface::~cDDSurface()
{
    if (m_state == kDCHeld && m_dc && m_surface) m_surface->ReleaseDC(m_dc);
    if (m_state == kLocked && m_surface) m_surface->Unlock(nullptr);
    m_info.row0 = nullptr;
    ReleaseClipper();
    if (!m_backBufferView) ReleaseCom(m_surface);
}

void cDDSurface::ReleaseClipper()
{
    if (!m_clipper) return;
    {
        LibraryLock lock;
        ThreadRecord* r = FindRecord();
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
    if (IDirectDrawSurface* back = AttachedBackBuffer(GetThreadPrimarySurface())) {
        // GetAttachedSurface added a reference; a view holds none.
        back->Release();
        m_surface = back;
    }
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
    if (m_state == kDCHeld && m_dc) SetWindowOrgEx(m_dc, x, y, nullptr);
}

uint32_t cDDSurface::GetOrigin()
{
    return (static_cast<uint32_t>(m_originY) << 16) | (static_cast<uint32_t>(m_originX) & 0xFFFF);
}

bool cDDSurface::Lock()
{
    if (m_state == kDCHeld) return false;
    if (m_state == kLocked) {
        ++m_lockCount;
        return true;
    }
    RefetchBackBuffer();
    if (!m_surface) return false;
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    if (FAILED(m_surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr))) return false;
    if (!desc.lpSurface) {
        m_surface->Unlock(nullptr);
        return false;
    }
    m_info.row0 = static_cast<uint8_t*>(desc.lpSurface);
    m_info.pitch = m_info.rowStep = static_cast<int32_t>(desc.lPitch);
    m_state = kLocked;
    m_lockCount = 1;
    return true;
}

void cDDSurface::Unlock()
{
    if (m_state == kLocked && m_lockCount > 0) {
        if (--m_lockCount > 0) return;
        m_surface->Unlock(nullptr);
        m_info.row0 = nullptr;
        m_info.pitch = m_info.rowStep = 0;
    }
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
    if (m_state == kDCHeld && m_dcCount > 0) {
        if (--m_dcCount > 0) return;
        m_surface->ReleaseDC(m_dc);
        m_dc = nullptr;
    }
    m_state = kIdle;
}

bool cDDSurface::FillRect(int x, int y, int w, int h, uint32_t color)
{
    if (m_state != kIdle || !m_surface) return cSurface::FillRect(x, y, w, h, color);
    RECT r{std::max(x, m_info.clipLeft), std::max(y, m_info.clipTop),
           std::min(x + w, m_info.clipRight), std::min(y + h, m_info.clipBottom)};
    if (r.left >= r.right || r.top >= r.bottom) return false;
    DWORD value = 0;
    const uint32_t red = ColorR(color), green = ColorG(color), blue = ColorB(color);
    if (color != 0) {
        switch (m_info.depth) {
        case 8: value = cPalette::MatchColor(m_info.palette, color); break;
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
    RECT r{std::max(x, m_info.clipLeft), std::max(y, m_info.clipTop),
           std::min(x + w, m_info.clipRight), std::min(y + h, m_info.clipBottom)};
    if (r.left >= r.right || r.top >= r.bottom) return false;
    DDBLTFX fx{};
    fx.dwSize = sizeof fx;
    fx.dwFillColor = value;
    return SUCCEEDED(m_surface->Blt(&r, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx));
}

namespace {

// Clips the source rectangle to src and the target rectangle to dst, each cut moving the other
// rectangle with it; false when nothing is left.
bool ClipBoth(int& tx, int& ty, int& sx, int& sy, int& w, int& h, const RECT& src, const RECT& dst)
{
    const auto cutLow = [&w, &h](int& a, int& b, LONG low, bool horizontal) {
        if (a < low) {
            const int d = low - a;
            a += d;
            b += d;
            (horizontal ? w : h) -= d;
        }
    };
    cutLow(sx, tx, src.left, true);
    cutLow(sy, ty, src.top, false);
    cutLow(tx, sx, dst.left, true);
    cutLow(ty, sy, dst.top, false);
    w = std::min({w, static_cast<int>(src.right) - sx, static_cast<int>(dst.right) - tx});
    h = std::min({h, static_cast<int>(src.bottom) - sy, static_cast<int>(dst.bottom) - ty});
    return w > 0 && h > 0;
}

void RestoreIfLost(IDirectDrawSurface* s)
{
    if (s && s->IsLost() == DDERR_SURFACELOST) s->Restore();
}

} // namespace

bool cDDSurface::Blit(cSurface* target, int tx, int ty, int sx, int sy, int w, int h,
                      int transparent, int effect, uint32_t param, int smooth)
{
    if (target && effect == 7) {
        HDC from = static_cast<HDC>(GetDC());
        HDC to = static_cast<HDC>(target->GetDC());
        BOOL ok = FALSE;
        if (from && to) {
            const uint32_t o = target->GetOrigin();
            if (target->HasDC()) {
                tx += static_cast<int16_t>(o & 0xFFFF);
                ty += static_cast<int16_t>(o >> 16);
            }
            ok = BitBlt(to, tx, ty, w, h, from, sx + m_originX, sy + m_originY, param);
        }
        if (to) target->ReleaseDC(to);
        if (from) ReleaseDC(from);
        return ok != FALSE;
    }
    auto* dd = dynamic_cast<cDDSurface*>(target);
    if (dd && dd->m_surface && m_surface && m_state == kIdle && !transparent && effect == 0 && !smooth) {
        RestoreIfLost(GetThreadPrimarySurface());
        RestoreIfLost(m_surface);
        const RECT src{0, 0, m_info.width, m_info.height};
        const RECT dst{dd->m_info.clipLeft, dd->m_info.clipTop, dd->m_info.clipRight, dd->m_info.clipBottom};
        if (!ClipBoth(tx, ty, sx, sy, w, h, src, dst)) return false;
        RECT from{sx, sy, sx + w, sy + h};
        return SUCCEEDED(dd->m_surface->BltFast(static_cast<DWORD>(tx), static_cast<DWORD>(ty),
                                                m_surface, &from, DDBLTFAST_WAIT));
    }
    return cSurface::Blit(target, tx, ty, sx, sy, w, h, transparent, effect, param, smooth);
}

bool cDDSurface::ScrollRect(int tx, int ty, int sx, int sy, int w, int h)
{
    if (!m_surface) return false;
    const RECT src{0, 0, m_info.width, m_info.height};
    const RECT dst{m_info.clipLeft, m_info.clipTop, m_info.clipRight, m_info.clipBottom};
    if (!ClipBoth(tx, ty, sx, sy, w, h, src, dst)) return false;
    RECT from{sx, sy, sx + w, sy + h};
    RECT to{tx, ty, tx + w, ty + h};
    return SUCCEEDED(m_surface->Blt(&to, m_surface, &from, DDBLT_WAIT, nullptr));
}

bool cDDSurface::AttachWindow(WindowHandle window)
{
    cSurface::AttachWindow(window);
    if (m_backBufferView) return true;
    ReleaseClipper();
    m_window = nullptr;
    IDirectDraw2* object = GetThreadDirectDraw();
    if (window && object && SUCCEEDED(object->CreateClipper(0, &m_clipper, nullptr)) &&
        SUCCEEDED(m_clipper->SetHWnd(0, static_cast<HWND>(window)))) {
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
            m_surface = back;
        }
    }
    return static_cast<int>(hr);
}
