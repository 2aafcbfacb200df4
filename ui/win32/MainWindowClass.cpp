/*
 * Registers the window class whose messages go to CIWindow::WindowProc. The system version picks
 * the extended structure, which adds a small icon, or the older one; a shared template fills the
 * fields that both have.
 */
#include "ui/win32/MainWindowClass.h"

#include "ui/win32/CIWindow.h"

#include <windows.h>

namespace {

constexpr char kClassName[] = "3DVMainClass";
constexpr int kIconResource = 100;

// The fields WNDCLASSA and WNDCLASSEXA share.
template <typename WindowClass>
void FillMainWindowClass(WindowClass& windowClass, HINSTANCE instance)
{
    windowClass.style = CS_OWNDC | CS_DBLCLKS;
    windowClass.lpfnWndProc = CIWindow::WindowProc;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(kIconResource));
    windowClass.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    // A system colour used as a class brush is given as its index plus one.
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = kClassName;
}

} // namespace

bool RegisterMainWindowClass()
{
    HINSTANCE instance = GetModuleHandleA(nullptr);
    const DWORD version = GetVersion();
    // GetVersion has the major version in the low byte and the minor in the next. Swapping them
    // makes versions comparable: 3.51 gives 0x0333 and 4.10 gives 0x040A.
    const unsigned majorMinor = (LOBYTE(LOWORD(version)) << 8) | HIBYTE(LOWORD(version));
    if (majorMinor >= 0x0400) {
        WNDCLASSEXA windowClass = {};
        windowClass.cbSize = sizeof windowClass;
        FillMainWindowClass(windowClass, instance);
        windowClass.hIconSm = static_cast<HICON>(
            LoadImageA(instance, MAKEINTRESOURCEA(kIconResource), IMAGE_ICON, 16, 16, 0));
        return RegisterClassExA(&windowClass) != 0;
    }
    WNDCLASSA windowClass = {};
    FillMainWindowClass(windowClass, instance);
    return RegisterClassA(&windowClass) != 0;
}
