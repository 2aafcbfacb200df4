// Test aid: a stand-in window for surfaces, a 32-bit picture that the flushes draw into, and
// an owner that shows one surface in it.
#pragma once

#include "surface/SurfaceLibrary.h"
#include "surface/SurfaceRef.h"
#include "ui/CISurface.h"
#include "ui/WindowPaint.h"

class StandInWindow final : public IWindowPaint {
public:
    explicit StandInWindow(int width = 640, int height = 480)
    {
        InitSurfaceLibrary();
        cSurfaceRef* prototype = nullptr;
        GetPrototypeSurface(&prototype, 32, 0, 0);
        screen.Create(width, height, prototype);
        screen.Clear(0);
        previous = SetWindowPaint(this);
    }
    ~StandInWindow() override
    {
        SetWindowPaint(previous);
        screen.Release();
        ExitSurfaceLibrary();
    }

    bool GetClientRect(void*, Rect* out) override
    {
        out->Set(0, 0, screen.Width(), screen.Height());
        return true;
    }
    cSurfaceRef* Begin(void*, void*, cSurfaceRef*) override
    {
        ++begins;
        return failDC ? nullptr : &screen;
    }
    void End(void*, cSurfaceRef*) override { ++ends; }
    void InvalidateClient(void*) override { ++invalidations; }

    uint32_t Pixel(int x, int y)
    {
        uint32_t color = 0xdeadbeef;
        screen.GetPixel(x, y, &color);
        return color;
    }

    cSurfaceRef screen;
    bool failDC = false;
    int begins = 0, ends = 0, invalidations = 0;

private:
    IWindowPaint* previous;
};

// The Window side of a surface: a window handle and the colour routes back to the surface.
class StandInOwner final : public ISurfaceOwner {
public:
    explicit StandInOwner(CISurface* s) : surface(s) { surface->SetWindow(this); }
    CIBaseClassImpl* OwnerObject() override { return nullptr; }
    void* OwnerWindowHandle() override { return reinterpret_cast<void*>(0x1234); }
    void OwnerSetTextColor(uint32_t colorref) override { surface->SetPenColorDirect(colorref); }
    void OwnerSetBackColor(uint32_t colorref) override { surface->SetBackgroundColorDirect(colorref); }
    void OwnerClientSize(int32_t* width, int32_t* height) override
    {
        *width = surface ? surface->Width() : 0;
        *height = surface ? surface->Height() : 0;
    }
    void OwnerSurfaceGone() override { surface = nullptr; }
    CISurface* surface;
};
