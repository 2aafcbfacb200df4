// Surfaces drawing on their windows through GDI: the client area's device context wrapped in
// a surface handle, the back surface's palette selected around the copy.
#include "surface/Palette.h"
#include "surface/SurfaceRef.h"
#include "ui/WindowPaint.h"

#include <windows.h>

#include <new>

namespace {

// What one Begin must remember for its End. It lives on the heap between the two calls, so each
// successful Begin needs exactly one End.
struct WindowDraw {
    cSurfaceRef target;
    HDC dc = nullptr;
    bool ownsDC = false;
    HPALETTE oldPalette = nullptr;
};

class GdiWindowPaint final : public IWindowPaint {
public:
    bool GetClientRect(void* window, Rect* out) override
    {
        RECT r;
        if (!::GetClientRect(static_cast<HWND>(window), &r))
            return false;
        out->Set(r.left, r.top, r.right, r.bottom);
        return true;
    }

    cSurfaceRef* Begin(void* window, void* dc, cSurfaceRef* back) override
    {
        auto* draw = new (std::nothrow) WindowDraw;
        if (!draw)
            return nullptr;
        draw->dc = static_cast<HDC>(dc);
        // A context passed by the caller is used but stays the caller's; only one fetched here is
        // released, in End or on failure.
        if (!draw->dc) {
            draw->dc = GetDC(static_cast<HWND>(window));
            draw->ownsDC = true;
        }
        if (!draw->dc || !draw->target.CreateForWindow(draw->dc)) {
            if (draw->dc && draw->ownsDC)
                ReleaseDC(static_cast<HWND>(window), draw->dc);
            delete draw;
            return nullptr;
        }
        // Only surfaces of up to 8 bits per pixel hold palette indices, so deeper ones skip this.
        if (back->Depth() <= 8 && back->GetPalette()) {
            if (auto palette = static_cast<HPALETTE>(cPalette::GetHPalette(back->GetPalette()))) {
                // TRUE selects it as a background palette, so that painting does not take over the
                // system colours. The previous palette is kept for End.
                draw->oldPalette = SelectPalette(draw->dc, palette, TRUE);
                RealizePalette(draw->dc);
            }
        }
        // The handle is the first member: End finds its record from it.
        return &draw->target;
    }

    void End(void* window, cSurfaceRef* target) override
    {
        auto* draw = reinterpret_cast<WindowDraw*>(target);
        // Undoes Begin in reverse: the palette goes back and the surface lets go of the context
        // before the context itself is released.
        if (draw->oldPalette)
            SelectPalette(draw->dc, draw->oldPalette, TRUE);
        draw->target.Release();
        if (draw->ownsDC)
            ReleaseDC(static_cast<HWND>(window), draw->dc);
        delete draw;
    }

    void InvalidateClient(void* window) override
    {
        // FALSE leaves the background unerased, so the old picture stays until the next paint
        // covers it.
        InvalidateRect(static_cast<HWND>(window), nullptr, FALSE);
    }
};

} // namespace

IWindowPaint& PlatformWindowPaint()
{
    static GdiWindowPaint paint;
    return paint;
}
