// The keyboard over Win32.
#include "core/AppRunner.h"
#include "input/KeyboardPlatform.h"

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
    uint32_t KeyHandlerOf(CIBaseClassImpl*, bool) override { return 0; }
    bool MoveTabFocus(CIBaseClassImpl*, bool) override { return false; }
};

} // namespace

IKeyboardPlatform& SystemKeyboardPlatform()
{
    static Win32Keyboard keyboard;
    return keyboard;
}
