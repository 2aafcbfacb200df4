// The script class Keyboard: whether a key is down, the virtual-key codes of the common keys,
// and the key events of script windows. A singleton made at every reset; New refuses it. Its
// object is also a message hook: it turns key presses and releases in script windows into the
// OnKeyDown and OnKeyUp events of their objects and moves the focus on TAB.
#pragma once

#include "core/CIBaseClassImpl.h"
#include "core/Refresh.h"

#include <cstdint>

class CIKeyboard : public CIBaseClassImpl, public CIBaseMessages {
public:
    explicit CIKeyboard(CInterpretor* interpretor);

    void Execute(int memberId) override;
    int OnObjectDying(CIBaseClassImpl*) override { return 0; }
    bool IsReferenced() override { return true; }
    // 2 swallows a TAB that moved the focus; every other message goes on (0).
    int OnMessage(const HostMessage& msg) override;

private:
    int32_t IsKeyDown();

    // Windows 95 family: its Shift keys would be told apart by the BIOS; never on 64 bits.
    uint32_t m_windows9x = 0;
};

// The key code, modifier flags and character text of a key message for its event.
struct KeyEventValues {
    uint32_t key = 0;
    int32_t flags = 0;
    char text[2] = {};
};
// initialFlags holds OKF_ALT for a system key message sent with Alt held.
KeyEventValues MakeKeyEventValues(uint32_t virtualKey, int32_t initialFlags);
// True for the 57 keys of the class's table (the named keys and the application key).
bool IsNamedKey(uint32_t virtualKey);

void RegisterKeyboardClass();
