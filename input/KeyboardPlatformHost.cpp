// The keyboard in the portable build: no key is down and no window has a script object.
#ifndef _WIN32

#include "input/KeyboardPlatform.h"

namespace {

class HostKeyboard final : public IKeyboardPlatform {
public:
    bool IsKeyDownNow(int) override { return false; }
    bool IsKeyDownAtMessage(int) override { return false; }
    uint32_t CharacterOfKey(uint32_t) override { return 0; }
    int KeyOfCharacter(char) override { return 0; }
    CIBaseClassImpl* ObjectOfWindow(void*) override { return nullptr; }
    uint32_t KeyHandlerOf(CIBaseClassImpl*, bool) override { return 0; }
    bool MoveTabFocus(CIBaseClassImpl*, bool) override { return false; }
};

} // namespace

IKeyboardPlatform& SystemKeyboardPlatform()
{
    static HostKeyboard keyboard;
    return keyboard;
}

#endif
