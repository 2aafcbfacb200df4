// The window of the benchmarks' Surfaces: a picture of the given size that the flushes copy the
// recorded rectangles to, installed as the window painting while it lives, with the surface
// library.
#pragma once

#include "surface/SurfaceLibrary.h"
#include "surface/SurfaceRef.h"
#include "ui/CISurface.h"
#include "ui/WindowPaint.h"

class BenchWindow final : public IWindowPaint, public ISurfaceOwner {
public:
    BenchWindow(int width, int height)
    {
        InitSurfaceLibrary();
        cSurfaceRef* prototype = nullptr;
        GetPrototypeSurface(&prototype, 32, 0, 0);
        m_screen.Create(width, height, prototype);
        m_previous = SetWindowPaint(this);
    }
    ~BenchWindow() override
    {
        SetWindowPaint(m_previous);
        m_screen.Release();
        ExitSurfaceLibrary();
    }
    BenchWindow(const BenchWindow&) = delete;
    BenchWindow& operator=(const BenchWindow&) = delete;

    bool GetClientRect(void*, Rect* out) override
    {
        out->Set(0, 0, m_screen.Width(), m_screen.Height());
        return true;
    }
    cSurfaceRef* Begin(void*, void*, cSurfaceRef*) override { return &m_screen; }
    void End(void*, cSurfaceRef*) override {}
    void InvalidateClient(void*) override {}
    CIBaseClassImpl* OwnerObject() override { return nullptr; }
    void* OwnerWindowHandle() override { return this; }
    void OwnerSetTextColor(uint32_t) override {}
    void OwnerSetBackColor(uint32_t) override {}
    void OwnerClientSize(int32_t* width, int32_t* height) override
    {
        *width = m_screen.Width();
        *height = m_screen.Height();
    }
    void OwnerSurfaceGone() override {}

private:
    cSurfaceRef m_screen;
    IWindowPaint* m_previous;
};
