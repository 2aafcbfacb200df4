// Device-context surfaces: every operation is a GDI call on the window's device context.
#include "surface/win32/DCSurface.h"

// Draws on a device context through GDI and copies from it to other surfaces. A copy out of this
// surface splits by target: one that is no screen context is handed m_dc and fetches the pixels
// itself, while a screen context is served by GdiCopyBetween, which gets both contexts and hands
// them back. SetOrigin shifts the context's window origin, and GdiCopyBetween adds the origin to
// its coordinates to cancel that shift. Without a device context drawing does nothing and copies
// return false.
cDCSurface::cDCSurface(HDC dc, HWND window, bool ownsDC) : m_dc(dc), m_window(window), m_ownsDC(ownsDC) {}

cDCSurface::~cDCSurface()
{
    if (m_ownsDC && m_dc) ::ReleaseDC(m_window, m_dc);
}

void cDCSurface::SetOrigin(int x, int y)
{
    m_originX = x;
    m_originY = y;
    if (m_dc) SetWindowOrgEx(m_dc, x, y, nullptr);
}

uint32_t cDCSurface::GetOrigin()
{
    // Packs y into the upper and x into the lower 16 bits; the mask keeps a negative x out of y's
    // half. Origin (-3, 5) becomes 0x0005FFFD, and a reader gets -3 back by casting the lower half
    // to int16_t.
    return static_cast<uint32_t>(m_originY) << 16 | (static_cast<uint32_t>(m_originX) & 0xFFFF);
}

void cDCSurface::GetClipRect(int* x, int* y, int* w, int* h)
{
    RECT r{};
    // A missing context counts as ERROR, which leads to the 32767 by 32767 rectangle at (0, 0).
    const int kind = m_dc ? GetClipBox(m_dc, &r) : ERROR;
    if (kind == SIMPLEREGION || kind == COMPLEXREGION) {
        *x = r.left;
        *y = r.top;
        *w = r.right - r.left;
        *h = r.bottom - r.top;
    } else {
        *x = *y = 0;
        *w = *h = 32767;
    }
}

void cDCSurface::SetClipRect(int x, int y, int w, int h)
{
    // IntersectClipRect only narrows the region in force: x from 0 to 100 followed by 50 to 150
    // leaves 50 to 100.
    if (m_dc) IntersectClipRect(m_dc, x, y, x + w, y + h);
}

void cDCSurface::SetPixelIndex(int x, int y, uint32_t value)
{
    if (m_dc) ::SetPixel(m_dc, x, y, value);
}

void cDCSurface::SetPixel(int x, int y, uint32_t color)
{
    if (m_dc) ::SetPixel(m_dc, x, y, color);
}

bool cDCSurface::BlitFromDC(int tx, int ty, DCHandle source, int sx, int sy, int w, int h, int,
                            int effect, uint32_t param)
{
    if (!m_dc || !source) return false;
    return BitBlt(m_dc, tx, ty, w, h, static_cast<HDC>(source), sx, sy, RasterOperation(effect, param));
}

bool cDCSurface::StretchFromDC(int tx, int ty, int tw, int th, DCHandle source, int sx, int sy,
                               int sw, int sh, int, int effect, uint32_t param)
{
    if (!m_dc || !source) return false;
    return StretchBlt(m_dc, tx, ty, tw, th, static_cast<HDC>(source), sx, sy, sw, sh,
                      RasterOperation(effect, param));
}

bool GdiCopyBetween(cSurface* source, cSurface* target, int tx, int ty, int tw, int th, int sx,
                    int sy, int sw, int sh, bool stretch, int effect, uint32_t param)
{
    HDC to = static_cast<HDC>(target->GetDC());
    if (!to) return false;
    HDC from = static_cast<HDC>(source->GetDC());
    bool done = false;
    if (from) {
        if (target->HasDC()) {
            // With a window origin of 10, GDI draws logical x 10 at device x 0, so adding the
            // origin keeps tx a device position.
            const uint32_t o = target->GetOrigin();
            tx += static_cast<int16_t>(o & 0xFFFF);
            ty += static_cast<int16_t>(o >> 16);
        }
        const uint32_t so = source->GetOrigin();
        sx += static_cast<int16_t>(so & 0xFFFF);
        sy += static_cast<int16_t>(so >> 16);
        const DWORD rop = RasterOperation(effect, param);
        done = stretch ? StretchBlt(to, tx, ty, tw, th, from, sx, sy, sw, sh, rop)
                       : BitBlt(to, tx, ty, tw, th, from, sx, sy, rop);
        source->ReleaseDC(from);
    }
    // Reached without a source context as well, so that the target's context, taken first, is
    // given back on that path too.
    target->ReleaseDC(to);
    return done;
}

bool cDCSurface::Blit(cSurface* target, int tx, int ty, int sx, int sy, int w, int h,
                      int transparent, int effect, uint32_t param, int)
{
    if (!target) return false;
    if (!target->IsScreenDC()) {
        if (!m_dc) return false;
        return target->BlitFromDC(tx, ty, m_dc, sx, sy, w, h, transparent, effect, param);
    }
    return GdiCopyBetween(this, target, tx, ty, w, h, sx, sy, w, h, false, effect, param);
}

bool cDCSurface::StretchBlitDC(cSurface* target, int tx, int ty, int tw, int th, int sx, int sy,
                               int sw, int sh, int transparent, int effect, uint32_t param)
{
    if (!target) return false;
    if (!target->IsScreenDC()) {
        if (!m_dc) return false;
        return target->StretchFromDC(tx, ty, tw, th, m_dc, sx, sy, sw, sh, transparent, effect, param);
    }
    return GdiCopyBetween(this, target, tx, ty, tw, th, sx, sy, sw, sh, true, effect, param);
}
