// What the Keyboard class asks of the system and of the script windows: key states, the
// character a key makes, and the script object behind a window with its key handlers and TAB
// focus moves. The Windows build fills it (win32/); tests install a fake.
#pragma once

#include <cstdint>

class CIBaseClassImpl;

class IKeyboardPlatform {
public:
    virtual ~IKeyboardPlatform() = default;
    // The key is down right now (GetAsyncKeyState).
    virtual bool IsKeyDownNow(int virtualKey) = 0;
    // The key was down when the message being handled was sent (GetKeyState).
    virtual bool IsKeyDownAtMessage(int virtualKey) = 0;
    // The character the key makes without modifiers (MapVirtualKeyA, mode 2); 0 for none.
    virtual uint32_t CharacterOfKey(uint32_t virtualKey) = 0;
    // The virtual-key code of a character (the low byte of VkKeyScanA).
    virtual int KeyOfCharacter(char character) = 0;
    // The script object bound to a window (window property "iobj"), or null.
    virtual CIBaseClassImpl* ObjectOfWindow(void* window) = 0;
    // The object's OnKeyDown (down) or OnKeyUp handler; 0 when it has none.
    virtual uint32_t KeyHandlerOf(CIBaseClassImpl* object, bool down) = 0;
    // Moves the focus on a TAB press in the object's window (Shift: backwards); true when the
    // press is used up by the move.
    virtual bool MoveTabFocus(CIBaseClassImpl* object, bool shift) = 0;
};

// The platform in use: the system's unless a test installed another (null restores it).
IKeyboardPlatform& GetKeyboardPlatform();
void SetKeyboardPlatform(IKeyboardPlatform* platform);
