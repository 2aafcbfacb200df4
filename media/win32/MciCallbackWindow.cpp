/*
 * Catches MCI notifications on a hidden top-level window and hands them to CIMusic::RouteNotify.
 * Creation registers the window class, makes the window and then stores the interpreter in its
 * user data, where the window procedure finds it when a notification arrives. The user data is
 * still zero while the window is being created, and it is cleared again as the window goes.
 */
#include "media/win32/MciCallbackWindow.h"

#include <windows.h>

#include <mmsystem.h>

#include "media/CIMusic.h"

namespace {

constexpr char kClassName[] = "PelmMciCallback";

LRESULT CALLBACK MciCallbackWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // WM_NCDESTROY is the last message a window gets, so the interpreter pointer is dropped here
    // and not earlier.
    if (message == WM_NCDESTROY)
        SetWindowLongPtrA(window, GWLP_USERDATA, 0);
    else if (message == MM_MCINOTIFY)
        CIMusic::RouteNotify(reinterpret_cast<CInterpretor*>(GetWindowLongPtrA(window, GWLP_USERDATA)),
                             static_cast<uint32_t>(lParam), static_cast<uint32_t>(wParam));
    return DefWindowProcA(window, message, wParam, lParam);
}

bool RegisterMciCallbackClass(HINSTANCE instance)
{
    static bool registered = false;
    if (registered)
        return true;
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = MciCallbackWindowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = kClassName;
    // A failed registration leaves the flag false, so the next call tries again.
    registered = RegisterClassA(&windowClass) != 0;
    return registered;
}

} // namespace

void* CreateMciCallbackWindow(CInterpretor* interpretor)
{
    HINSTANCE instance = GetModuleHandleA(nullptr);
    if (!RegisterMciCallbackClass(instance))
        return nullptr;
    HWND window = CreateWindowExA(0, kClassName, "Pelm MCI callback", WS_OVERLAPPEDWINDOW,
                                  CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                  nullptr, nullptr, instance, nullptr);
    if (window)
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(interpretor));
    return window;
}

void DestroyMciCallbackWindow(void* window) { DestroyWindow(static_cast<HWND>(window)); }
