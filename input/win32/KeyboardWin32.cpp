// The keyboard over Win32.
#include "core/AppRunner.h"
#include "input/KeyboardPlatform.h"
#include "ui/win32/CIChildWindow.h"
#include "ui/win32/CIWindow.h"

#include <windows.h>

namespace {

class Win32Keyboard final : public IKeyboardPlatform {
public:
    bool IsKeyDownNow(int virtualKey) override { return (GetAsyncKeyState(virtualKey) & 0x8000) != 0; }
    bool IsKeyDownAtMessage(int virtualKey) override { return (GetKeyState(virtualKey) & 0x8000) != 0; }
    uint32_t CharacterOfKey(uint32_t virtualKey) override { return MapVirtualKeyA(virtualKey, 2); }
    int KeyOfCharacter(char character) override { return VkKeyScanA(character) & 0xFF; }
    CIBaseClassImpl* ObjectOfWindow(void* window) override
    {
        return static_cast<CIBaseClassImpl*>(GetWindowProperty(window));
    }
    uint32_t KeyHandlerOf(CIBaseClassImpl* object, bool down) override
    {
        auto* window = dynamic_cast<CIChildWindow*>(object);
        return window ? window->GetKeyHandler(down) : 0;
    }
    // A Window gives the focus to its last focusable child (Shift: its first); a control that
    // does not take the TAB key itself passes the focus on in its parent.
    bool MoveTabFocus(CIBaseClassImpl* object, bool shift) override
    {
        if (auto* window = dynamic_cast<CIWindow*>(object))
            return shift ? window->FocusFirstChild() : window->FocusLastChild();
        auto* control = dynamic_cast<CIChildWindow*>(object);
        if (!control || control->WantsTabKey() || !control->GetParentWindow())
            return false;
        if (shift)
            control->GetParentWindow()->FocusPrevChild(control);
        else
            control->GetParentWindow()->FocusNextChild(control);
        return true;
    }
};

} // namespace

IKeyboardPlatform& SystemKeyboardPlatform()
{
    static Win32Keyboard keyboard;
    return keyboard;
}
