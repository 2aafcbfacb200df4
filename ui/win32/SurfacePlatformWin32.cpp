// Window surfaces and captures through GDI.
#include "ui/SurfacePlatform.h"

#include "surface/SurfaceRef.h"
#include "surface/win32/StretchDC.h"
#include "ui/win32/CIWindow.h"

#include <windows.h>

namespace SurfacePlatform {

CISurface* SurfaceOfWindow(CIBaseClassImpl* window)
{
    // The cast is unchecked: a non-null window must really be a CIWindow.
    return window ? static_cast<CIWindow*>(window)->GetSurface() : nullptr;
}

void* HandleOfWindow(CIBaseClassImpl* window)
{
    return window ? static_cast<CIWindow*>(window)->GetHandle() : nullptr;
}

bool WindowRect(void* handle, Rect* out)
{
    RECT r;
    if (!handle || !::GetWindowRect(static_cast<HWND>(handle), &r))
        return false;
    out->Set(r.left, r.top, r.right, r.bottom);
    return true;
}

void PlaceWindow(void* handle, const Rect& rect)
{
    // No z-order change is wanted, so the null insert-after handle is ignored.
    SetWindowPos(static_cast<HWND>(handle), nullptr, rect.left, rect.top, rect.Width(), rect.Height(),
                 SWP_NOZORDER);
}

int Capture(cSurfaceRef* back, bool window, void* handle, const int32_t source[4],
            const Rect& target)
{
    // Marks a source value that was left out; it is replaced below by a default.
    constexpr int32_t kOmitted = static_cast<int32_t>(0x80000000);
    HWND hwnd = static_cast<HWND>(handle);
    if (window && !hwnd)
        return 0;
    HDC dest = static_cast<HDC>(back->GetDC());
    if (!dest)
        return 0;
    // The window context covers the frame and title bar too, which is why the size below comes
    // from the window rectangle and not the client area.
    HDC from = window ? GetWindowDC(hwnd) : GetDC(nullptr);
    int answer = 0;
    if (from) {
        int width = 0, height = 0;
        RECT r;
        if (window && GetWindowRect(hwnd, &r)) {
            width = r.right - r.left;
            height = r.bottom - r.top;
        } else if (!window) {
            width = GetDeviceCaps(from, HORZRES);
            height = GetDeviceCaps(from, VERTRES);
        }
        const int32_t sx = source[0] == kOmitted ? 0 : source[0];
        const int32_t sy = source[1] == kOmitted ? 0 : source[1];
        // The origin must lie inside the source. If the window rectangle could not be read, the
        // size is still 0 by 0, so nothing is copied and the answer is 0.
        if (sx >= 0 && sy >= 0 && sx < width && sy < height) {
            // An omitted size reaches to the far edge: in a source 800 wide, sx = 100 gives 700. A
            // given size is passed on unclipped.
            const int32_t sw = source[2] == kOmitted ? width - sx : source[2];
            const int32_t sh = source[3] == kOmitted ? height - sy : source[3];
            answer = StretchDCViaDIB(from, dest, sx, sy, target.left, target.top, sw, sh,
                                     target.Width(), target.Height(), 0, 0);
        }
        // Must name the same window, or null for the screen, that the context was taken from.
        ReleaseDC(window ? hwnd : nullptr, from);
    }
    back->ReleaseDC(dest);
    return answer;
}

} // namespace SurfacePlatform
