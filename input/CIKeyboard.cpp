// The script class Keyboard: key state and the key events of script windows.
#include "input/CIKeyboard.h"

#include "core/ClassFactory.h"
#include "core/ClassRegistry.h"
#include "core/HostPlatform.h"
#include "core/Interpretor.h"
#include "core/Value.h"
#include "input/KeyboardPlatform.h"

#include <array>
#include <utility>

namespace {

// Member ids, in the order of the member table; the constants from 3 on are indexes into
// kKeyCodes (id 56, the application key, has no name).
enum KeyboardMember : uint32_t { K_IsKeyDown = 1, K_FirstKey = 3, K_LastKey = 59 };

// The id is what ties a row to its key code: TAB has id 11, so its code is kKeyCodes[11 - 3],
// which is 0x09. Renumbering or inserting a constant therefore means changing kKeyCodes in step.
// The row with the null name ends the table.
const MemberRecord KeyboardMembers[] = {
    {CLASS_Keyboard, "Keyboard", 0, 0},
    {K_IsKeyDown, "IsKeyDown", CLASS_Keyboard, 0},
    {3, "CONTROL", 0, MemberIsConstant},
    {4, "LSHIFT", 0, MemberIsConstant},
    {5, "RSHIFT", 0, MemberIsConstant},
    {6, "ALT", 0, MemberIsConstant},
    {7, "LBUTTON", 0, MemberIsConstant},
    {8, "RBUTTON", 0, MemberIsConstant},
    {9, "MBUTTON", 0, MemberIsConstant},
    {10, "BACK", 0, MemberIsConstant},
    {11, "TAB", 0, MemberIsConstant},
    {12, "CLEAR", 0, MemberIsConstant},
    {13, "RETURN", 0, MemberIsConstant},
    {14, "ESCAPE", 0, MemberIsConstant},
    {15, "PAGEUP", 0, MemberIsConstant},
    {16, "PAGEDOWN", 0, MemberIsConstant},
    {17, "END", 0, MemberIsConstant},
    {18, "HOME", 0, MemberIsConstant},
    {19, "LEFT", 0, MemberIsConstant},
    {20, "RIGHT", 0, MemberIsConstant},
    {21, "UP", 0, MemberIsConstant},
    {22, "DOWN", 0, MemberIsConstant},
    {23, "INSERT", 0, MemberIsConstant},
    {24, "DELETE", 0, MemberIsConstant},
    {25, "HELP", 0, MemberIsConstant},
    {26, "CAPSLOCK", 0, MemberIsConstant},
    {27, "F1", 0, MemberIsConstant},
    {28, "F2", 0, MemberIsConstant},
    {29, "F3", 0, MemberIsConstant},
    {30, "F4", 0, MemberIsConstant},
    {31, "F5", 0, MemberIsConstant},
    {32, "F6", 0, MemberIsConstant},
    {33, "F7", 0, MemberIsConstant},
    {34, "F8", 0, MemberIsConstant},
    {35, "F9", 0, MemberIsConstant},
    {36, "F10", 0, MemberIsConstant},
    {37, "F11", 0, MemberIsConstant},
    {38, "F12", 0, MemberIsConstant},
    {39, "NUM0", 0, MemberIsConstant},
    {40, "NUM1", 0, MemberIsConstant},
    {41, "NUM2", 0, MemberIsConstant},
    {42, "NUM3", 0, MemberIsConstant},
    {43, "NUM4", 0, MemberIsConstant},
    {44, "NUM5", 0, MemberIsConstant},
    {45, "NUM6", 0, MemberIsConstant},
    {46, "NUM7", 0, MemberIsConstant},
    {47, "NUM8", 0, MemberIsConstant},
    {48, "NUM9", 0, MemberIsConstant},
    {49, "MULTIPLY", 0, MemberIsConstant},
    {50, "ADD", 0, MemberIsConstant},
    {51, "SUBTRACT", 0, MemberIsConstant},
    {52, "DECIMAL", 0, MemberIsConstant},
    {53, "DIVIDE", 0, MemberIsConstant},
    {54, "LWIN", 0, MemberIsConstant},
    {55, "RWIN", 0, MemberIsConstant},
    {57, "NUMLOCK", 0, MemberIsConstant},
    {58, "SCROLL", 0, MemberIsConstant},
    {59, "SHIFT", 0, MemberIsConstant},
    {0, nullptr, 0, 0},
};

// Virtual-key codes by member id from K_FirstKey.
constexpr uint8_t kKeyCodes[] = {
    0x11, 0xA0, 0xA1, 0x12, 0x01, 0x02, 0x04,                                      // 3-9
    0x08, 0x09, 0x0C, 0x0D, 0x1B, 0x21, 0x22, 0x23, 0x24, 0x25, 0x27, 0x26, 0x28,  // 10-22
    0x2D, 0x2E, 0x2F, 0x14,                                                        // 23-26
    0x70, 0x71, 0x72, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0x7B,        // 27-38
    0x60, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69,                    // 39-48
    0x6A, 0x6B, 0x6D, 0x6E, 0x6F, 0x5B, 0x5C, 0x5D,                                // 49-56
    0x90, 0x91, 0x10,                                                              // 57-59
};
// One byte per code makes sizeof the number of entries: 59 - 3 + 1 = 57. A code added or dropped
// without moving K_LastKey stops the build here instead of shifting the constants after it.
static_assert(sizeof kKeyCodes == K_LastKey - K_FirstKey + 1);

// A getter receives only the interpreter, so the index is fixed at compile time with one
// instantiation for each code. StoreKeyCode<0> answers 0x11, the value of CONTROL.
template <int I>
void StoreKeyCode(CInterpretor* in)
{
    in->GetResult()->SetInt(kKeyCodes[I]);
}

template <int... I>
constexpr auto MakeGetters(std::integer_sequence<int, I...>)
{
    return std::array<ConstantGetter, sizeof...(I)>{StoreKeyCode<I>...};
}
// The constant getters run from the first constant id, so id 56 has one as well.
constexpr auto KeyboardConstants = MakeGetters(std::make_integer_sequence<int, sizeof kKeyCodes>());

enum : uint32_t {
    kKeyDown = 0x0100, kKeyUp = 0x0101, kSysKeyDown = 0x0104, kSysKeyUp = 0x0105,
    kVkTab = 0x09, kVkShift = 0x10, kVkControl = 0x11, kVkMenu = 0x12,
};
enum : int32_t { kFlagShift = 1, kFlagControl = 2, kFlagAlt = 4 };

} // namespace

// Decides for MakeKeyEventValues whether a key is reported by its code or by its character: 0x0D
// is in the table, the letter key 0x41 is not.
bool IsNamedKey(uint32_t virtualKey)
{
    for (uint8_t code : kKeyCodes) {
        if (code == virtualKey)
            return true;
    }
    return false;
}

// A named key keeps its virtual-key code and leaves the text empty. Another key is replaced by its
// character when the platform finds one: if it answers 0x61 for key 0x41, key becomes 97 and text
// "a". When it answers 0, the virtual-key code stays and the text is empty.
KeyEventValues MakeKeyEventValues(uint32_t virtualKey, int32_t initialFlags)
{
    IKeyboardPlatform& platform = GetKeyboardPlatform();
    KeyEventValues values;
    values.key = virtualKey;
    if (!IsNamedKey(virtualKey)) {
        if (const uint32_t character = platform.CharacterOfKey(virtualKey)) {
            values.key = character;
            // Only the low byte fits the text, while key keeps the whole character; text[1] stays
            // 0 and ends the string.
            values.text[0] = static_cast<char>(character & 0xFF);
        }
    }
    // The bits are added to the initial flags, so an Alt taken from the message survives even when
    // the key state does not report it. Shift with Control gives 1 + 2 = 3.
    values.flags = initialFlags;
    if (platform.IsKeyDownAtMessage(kVkShift)) values.flags |= kFlagShift;
    if (platform.IsKeyDownAtMessage(kVkControl)) values.flags |= kFlagControl;
    if (platform.IsKeyDownAtMessage(kVkMenu)) values.flags |= kFlagAlt;
    return values;
}

CIKeyboard::CIKeyboard(CInterpretor* interpretor)
    : CIBaseClassImpl(interpretor, interpretor->GetClassInfo(CLASS_Keyboard), true),
      CIBaseMessages(interpretor)
{
}

// Without an argument it asks whether any key is down, with one whether that key is. Both answer 0
// while no program window is active, but an argument is read first, so an empty text raises error
// 19 even then.
int32_t CIKeyboard::IsKeyDown()
{
    CInterpretor* in = m_interpretor;
    IKeyboardPlatform& platform = GetKeyboardPlatform();
    if (in->IsArgDefault(0)) {
        if (!in->IsProgramWindowActive())
            return 0;
        // The scan covers codes 0 to 254, which include the mouse button codes 0x01, 0x02 and
        // 0x04.
        for (int key = 0; key < 255; ++key) {
            if (platform.IsKeyDownNow(key))
                return 1;
        }
        return 0;
    }
    int key;
    if (in->GetArg(0)->GetType() == CValue::Text) {
        const char* text = in->GetArgString(0);
        if (!text || !*text)
            in->RaiseError(19);
        // Only the first character counts. The virtual-key codes of the letter keys equal the
        // capitals, 'A' being 0x41, so capitals need no lookup; every other character, small
        // letters included, is mapped by the platform.
        key = text[0] >= 'A' && text[0] <= 'Z' ? text[0] : platform.KeyOfCharacter(text[0]);
    } else {
        key = in->GetArgInt(0);
    }
    if (!in->IsProgramWindowActive())
        return 0;
    return platform.IsKeyDownNow(key) ? 1 : 0;
}

void CIKeyboard::Execute(int memberId)
{
    // The constants have getters of their own, set up in RegisterKeyboardClass, so only the method
    // is handled here and other ids go to the base class.
    if (memberId == K_IsKeyDown) {
        const int32_t down = IsKeyDown();
        m_interpretor->GetResult()->SetInt(down);
        return;
    }
    CIBaseClassImpl::Execute(memberId);
}

// Filters key messages, finds the script object of the window, gives TAB its chance to move the
// focus, and only then posts an event if the object has a handler for this direction. Posting does
// not swallow the message.
int CIKeyboard::OnMessage(const HostMessage& msg)
{
    const uint32_t message = msg.message;
    if (message != kKeyDown && message != kKeyUp && message != kSysKeyDown && message != kSysKeyUp)
        return 0;
    const bool system = message == kSysKeyDown || message == kSysKeyUp;
    const bool down = message == kKeyDown || message == kSysKeyDown;
    // Bit 29 of lParam is set when Alt was held. A system key message can also come without Alt,
    // as for F10, so the message type alone does not prove it.
    const int32_t initialFlags = system && (msg.lParam & (1 << 29)) ? kFlagAlt : 0;
    IKeyboardPlatform& platform = GetKeyboardPlatform();
    CIBaseClassImpl* target = platform.ObjectOfWindow(msg.window);
    if (!target)
        return 0;
    const uint32_t virtualKey = static_cast<uint32_t>(msg.wParam);
    // This comes before the handler lookup, so a TAB that moves the focus gives no key-down event.
    // Its release is not caught here, and a TAB that moves nothing goes on as an ordinary key.
    if (down && virtualKey == kVkTab &&
        platform.MoveTabFocus(target, platform.IsKeyDownAtMessage(kVkShift)))
        return 2;
    const uint32_t handler = platform.KeyHandlerOf(target, down);
    if (!handler)
        return 0;
    const KeyEventValues values = MakeKeyEventValues(virtualKey, initialFlags);
    CInterpretor* in = m_interpretor;
    CValue object(in);
    // The event arguments are passed in the order object, key, flags, text.
    object.SetObject(target);
    CValue key(in, static_cast<int32_t>(values.key));
    CValue flags(in, values.flags);
    CValue text(in, values.text, false);
    in->PostEvent(handler, &object, &key, &flags, &text);
    return 0;
}

void RegisterKeyboardClass()
{
    RegisterClassTable(KeyboardMembers);
    // Getters are found by position and no length is passed, so the array has to reach up to the
    // last constant id.
    RegisterConstantGetters(CLASS_Keyboard, KeyboardConstants.data());
    RegisterClassMakerOf<CIKeyboard>(CLASS_Keyboard);
}
