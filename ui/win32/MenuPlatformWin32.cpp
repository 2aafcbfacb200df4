// The menu platform of the Windows build: the USER menu calls, and the owner window that a
// free popup needs when no window of the program is active.
#include "core/Interpretor.h"
#include "core/win32/Desktop.h"
#include "ui/CIMenu.h"
#include "ui/MenuPlatform.h"

#include <windows.h>

namespace {

constexpr char kOwnerClass[] = "3DVPopupMenuClass";

// Menu handles travel through the platform interface untyped; this gives them their USER type
// back.
HMENU Menu(MenuHandle menu) { return static_cast<HMENU>(menu); }

// The owner's Menu lives in its GWLP_USERDATA from its creation to WM_NCDESTROY.
LRESULT CALLBACK OwnerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* menu = reinterpret_cast<CIMenu*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    // The pointer is still null for the messages sent during CreateWindowEx, since TrackPopup
    // stores it afterwards. Those messages, and any that arrive once the interpreter is shutting
    // down, get the default handling.
    if (!menu || menu->GetInterpretor()->IsShuttingDown())
        return DefWindowProcA(hwnd, message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        // Cuts the link to the menu object, so that no later message can reach it through this
        // window.
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
    if (message == WM_COMMAND) {
        intptr_t result = 0;
        // A command that the menu code handles returns its result; any other falls through to the
        // default procedure.
        if (CIMenu::HandleMenuCommand(menu->GetInterpretor(), wParam, lParam, &result))
            return result;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// Fills the fields common to WNDCLASSA and WNDCLASSEXA. The caller must pass a zeroed structure,
// as the remaining fields are left alone.
template <typename WindowClass>
void FillOwnerClass(WindowClass& windowClass)
{
    windowClass.style = CS_OWNDC | CS_DBLCLKS;
    windowClass.lpfnWndProc = OwnerProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = kOwnerClass;
}

// Most methods pass straight through to one USER call. The flags go through unchanged, so the
// caller chooses with them whether an item is named by command or by position.
class Win32Menus final : public IMenuPlatform {
public:
    MenuHandle CreateBar() override { return CreateMenu(); }
    MenuHandle CreatePopup() override { return CreatePopupMenu(); }
    // The global qualifier is needed: inside the class the plain name finds this method.
    void DestroyMenu(MenuHandle menu) override { ::DestroyMenu(Menu(menu)); }
    bool Insert(MenuHandle menu, uint32_t position, uint32_t flags, uintptr_t item,
                const char* text) override
    {
        return InsertMenuA(Menu(menu), position, flags, item, text) != FALSE;
    }
    bool Append(MenuHandle menu, uint32_t flags, uintptr_t item, const char* text) override
    {
        return AppendMenuA(Menu(menu), flags, item, text) != FALSE;
    }
    bool Delete(MenuHandle menu, uint32_t item, uint32_t flags) override
    {
        return DeleteMenu(Menu(menu), item, flags) != FALSE;
    }
    bool Modify(MenuHandle menu, uint32_t item, uint32_t flags, uintptr_t newItem,
                const char* text) override
    {
        return ModifyMenuA(Menu(menu), item, flags, newItem, text) != FALSE;
    }
    void Check(MenuHandle menu, uint32_t item, uint32_t flags) override
    {
        CheckMenuItem(Menu(menu), item, flags);
    }
    void CheckRadio(MenuHandle menu, uint32_t first, uint32_t last, uint32_t checked,
                    uint32_t flags) override
    {
        CheckMenuRadioItem(Menu(menu), first, last, checked, flags);
    }
    void Enable(MenuHandle menu, uint32_t item, uint32_t flags) override
    {
        EnableMenuItem(Menu(menu), item, flags);
    }
    uint32_t GetState(MenuHandle menu, uint32_t item, uint32_t flags) override
    {
        // USER answers 0xFFFFFFFF when the item does not exist, and that value is passed on.
        return GetMenuState(Menu(menu), item, flags);
    }
    uint32_t GetItemId(MenuHandle menu, uint32_t position) override
    {
        // The answer is 0xFFFFFFFF for an item that opens a submenu, as it has no command
        // identifier.
        return GetMenuItemID(Menu(menu), static_cast<int>(position));
    }
    std::string GetText(MenuHandle menu, uint32_t item, uint32_t flags) override
    {
        // Without a buffer the call returns the text's length, terminator not counted.
        const int length = GetMenuStringA(Menu(menu), item, nullptr, 0, flags);
        if (length <= 0)
            return {};
        // The limit passed below includes the terminator. For "Open" the length is 4, the buffer
        // takes 5 characters, and the resize cuts it back to the 4 that were read.
        std::string text(static_cast<size_t>(length) + 1, '\0');
        const int read = GetMenuStringA(Menu(menu), item, text.data(), length + 1, flags);
        text.resize(read > 0 ? static_cast<size_t>(read) : 0);
        return text;
    }
    void DrawBar(void* window) override { DrawMenuBar(static_cast<HWND>(window)); }
    void RegisterOwnerClass() override
    {
        // The static initialiser runs the registration once per process, however often the method
        // is called.
        static const bool registered = [] {
            const DWORD version = GetVersion();
            // Major version in the high byte and minor in the low one, so that 4.0 compares as
            // 0x0400.
            const unsigned majorMinor = (LOBYTE(LOWORD(version)) << 8) | HIBYTE(LOWORD(version));
            if (majorMinor >= 0x0400) {
                WNDCLASSEXA windowClass = {};
                windowClass.cbSize = sizeof windowClass;
                FillOwnerClass(windowClass);
                return RegisterClassExA(&windowClass) != 0;
            }
            WNDCLASSA windowClass = {};
            FillOwnerClass(windowClass);
            return RegisterClassA(&windowClass) != 0;
        }();
        (void)registered;
    }
    void TrackPopup(MenuHandle menu, uint32_t flags, bool atCursor, int32_t x, int32_t y,
                    CIMenu* object) override
    {
        // The cursor position is in screen coordinates, which TrackPopupMenu expects, and replaces
        // the x and y passed in.
        if (atCursor) {
            POINT cursor = {};
            GetCursorPos(&cursor);
            x = cursor.x;
            y = cursor.y;
        }
        // Gives only a window of the calling thread, and null when none of them is active.
        HWND owner = GetActiveWindow();
        HWND made = nullptr;
        if (!owner) {
            Rect desktop = {};
            GetDesktopRect(&desktop);
            // The window must be visible but should not be seen: with the desktop's corner at (0,
            // 0) it covers -100 to -50 on both axes, outside that corner. The tool window style
            // keeps it off the taskbar.
            made = CreateWindowExA(WS_EX_TOOLWINDOW, kOwnerClass, "Pelm Popup",
                                   WS_VISIBLE | WS_OVERLAPPEDWINDOW, desktop.left - 100,
                                   desktop.top - 100, 50, 50, nullptr, nullptr,
                                   GetModuleHandleA(nullptr), nullptr);
            // OwnerProc finds the menu object here when the command is dispatched.
            if (made)
                SetWindowLongPtrA(made, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(object));
            owner = made;
        }
        // Returns only when the menu has closed. Under an existing window the command is left to
        // that window's own message loop.
        TrackPopupMenu(Menu(menu), flags, x, y, 0, owner, nullptr);
        if (!made)
            return;
        // The chosen command waits in the owner's queue: handle it before the owner goes.
        MSG msg;
        // The filter takes only the temporary owner's messages and leaves those of other windows
        // queued.
        while (PeekMessageA(&msg, made, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        // Sends WM_NCDESTROY, on which OwnerProc normally drops its pointer to the menu object.
        DestroyWindow(made);
    }
};

} // namespace

IMenuPlatform& DefaultMenuPlatform()
{
    static Win32Menus platform;
    return platform;
}
