/*
 * Holds the one process-wide painter behind every surface-to-window drawing: an installed object
 * wins, and without one the platform's is used. Outside Windows that is a stub whose Begin answers
 * null, so callers have no target and skip painting.
 */
#include "ui/WindowPaint.h"

// The platform's implementation; the portable build has no windows to paint.
IWindowPaint& PlatformWindowPaint();

namespace {
IWindowPaint* g_installed = nullptr;
} // namespace

IWindowPaint& GetWindowPaint() { return g_installed ? *g_installed : PlatformWindowPaint(); }

IWindowPaint* SetWindowPaint(IWindowPaint* paint)
{
    // Handing back the old pointer lets a caller restore it later; neither object is deleted here.
    IWindowPaint* previous = g_installed;
    g_installed = paint;
    return previous;
}

#ifndef _WIN32
namespace {
class NoWindowPaint final : public IWindowPaint {
public:
    bool GetClientRect(void*, Rect*) override { return false; }
    cSurfaceRef* Begin(void*, void*, cSurfaceRef*) override { return nullptr; }
    void End(void*, cSurfaceRef*) override {}
    void InvalidateClient(void*) override {}
};
} // namespace

IWindowPaint& PlatformWindowPaint()
{
    static NoWindowPaint paint;
    return paint;
}
#endif
