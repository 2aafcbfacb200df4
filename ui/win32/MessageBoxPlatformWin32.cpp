// Message boxes of the Windows build.
#include "ui/MessageBoxPlatform.h"

#include <windows.h>

IMessageBoxPlatform& DefaultMessageBoxPlatform()
{
    struct Boxes final : IMessageBoxPlatform {
        int32_t Show(void* owner, const char* text, const char* caption, uint32_t type) override
        {
            HWND window = static_cast<HWND>(owner);
            // MessageBox fails for a handle whose window is gone. Dropping the handle shows the
            // box without an owner instead.
            if (window && !IsWindow(window))
                window = nullptr;
            return MessageBoxA(window, text, caption, type);
        }
    };
    static Boxes platform;
    return platform;
}
