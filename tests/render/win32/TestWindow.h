// A top-most pop-up window for the renderers' Wine tests, destroyed with its holder, and the
// message pump that lets it paint.
#pragma once

#include <windows.h>

#include <memory>
#include <type_traits>

struct TestWindowCloser {
    void operator()(HWND w) const { DestroyWindow(w); }
};
using TestWindow = std::unique_ptr<std::remove_pointer_t<HWND>, TestWindowCloser>;

inline void PumpMessages()
{
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&m);
}

// A shown window of the class (registered on first use) with a client area of w x h at (x, y).
inline TestWindow MakeTestWindow(const char* className, int x, int y, int w, int h)
{
    WNDCLASSA wc{};
    if (!GetClassInfoA(GetModuleHandleA(nullptr), className, &wc)) {
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = className;
        if (!RegisterClassA(&wc))
            return nullptr;
    }
    TestWindow window(CreateWindowExA(WS_EX_TOPMOST | WS_EX_NOACTIVATE, className, "", WS_POPUP, x, y, w, h, nullptr,
                                      nullptr, GetModuleHandleA(nullptr), nullptr));
    if (window) {
        ShowWindow(window.get(), SW_SHOWNOACTIVATE);
        UpdateWindow(window.get());
        PumpMessages();
    }
    return window;
}
