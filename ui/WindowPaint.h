// How a surface reaches the window that shows it: the window's client area opened as a drawing
// target (its device context wrapped in a surface handle, the palette selected at 8 bits per
// pixel). The Windows build fills it with GDI; tests install a stand-in window.
#pragma once

#include "core/Rect.h"

class cSurfaceRef;

class IWindowPaint {
public:
    virtual ~IWindowPaint() = default;
    virtual bool GetClientRect(void* window, Rect* out) = 0;
    // A surface handle over the window's client area, with the given device context or, when
    // dc is null, one taken from the window; the back surface's palette is selected when it has
    // one. Null when no device context can be had.
    virtual cSurfaceRef* Begin(void* window, void* dc, cSurfaceRef* back) = 0;
    // Undoes Begin: the palette, the device context taken, the handle.
    virtual void End(void* window, cSurfaceRef* target) = 0;
    // Asks for a repaint of the whole client area.
    virtual void InvalidateClient(void* window) = 0;
};

// The implementation in use: the platform's unless a test installed its own.
IWindowPaint& GetWindowPaint();
// Installs one (null restores the platform's); answers the previous. The caller keeps it.
IWindowPaint* SetWindowPaint(IWindowPaint* paint);
