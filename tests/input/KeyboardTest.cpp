// The Keyboard class over a fake keyboard: IsKeyDown and the key events of its hook.
#include "core/HostPlatform.h"
#include "input/CIKeyboard.h"
#include "input/KeyboardPlatform.h"
#include "tests/core/ScriptRun.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Stands in for the keyboard, the window lookup and the focus handling. A test sets the public
// fields to choose the answers, and one set of keys answers both the current state and the state
// at the message.
class FakeKeyboard final : public IKeyboardPlatform {
public:
    std::set<int> down;          // keys down now and at the message
    CIBaseClassImpl* object = nullptr;
    uint32_t handler = 0;
    bool tabMoves = false;
    int tabs = 0;
    bool IsKeyDownNow(int key) override { return down.count(key) != 0; }
    bool IsKeyDownAtMessage(int key) override { return down.count(key) != 0; }
    // Letter key codes equal their capital letters and are returned as they are. Other keys give
    // 0, meaning no character, which leaves the event text empty.
    uint32_t CharacterOfKey(uint32_t key) override { return key >= 'A' && key <= 'Z' ? key : 0; }
    // Lower-case letters become key codes by subtracting 32, so 'a' (97) gives 65, or 0x41.
    // Capitals give 0, so the "A" case below passes only if the class does not hand the capital on
    // unchanged.
    int KeyOfCharacter(char c) override { return c == '1' ? 0x31 : c >= 'a' && c <= 'z' ? c - 32 : 0; }
    CIBaseClassImpl* ObjectOfWindow(void*) override { return object; }
    uint32_t KeyHandlerOf(CIBaseClassImpl*, bool) override { return handler; }
    bool MoveTabFocus(CIBaseClassImpl*, bool) override
    {
        ++tabs;
        return tabMoves;
    }
};

TEST(KeyboardTest, IsKeyDown)
{
    RegisterKeyboardClass();
    FakeKeyboard keyboard;
    // 0x41 is the A key and 0xA1 the right Shift, so the left Shift must read as up.
    keyboard.down = {0x41, 0xA1};
    SetKeyboardPlatform(&keyboard);
    const struct {
        const char* expression;
        const char* expected;
    } cases[] = {
        {"Keyboard.IsKeyDown(\"a\")", "1"},
        {"Keyboard.IsKeyDown(\"A\")", "1"},
        {"Keyboard.IsKeyDown(\"1\")", "0"},
        {"Keyboard.IsKeyDown(Keyboard.LSHIFT)", "0"},
        {"Keyboard.IsKeyDown(Keyboard.RSHIFT)", "1"},
        {"Keyboard.IsKeyDown()", "1"},
        {"Keyboard.F12 + Keyboard.SHIFT * 1000 + Keyboard.RWIN * 1000000", "92016123"},
        {"Keyboard.IsKeyDown(\"\")", "error 19"},
    };
    // The sum of constants checks three key codes at once: 123 for F12, 16 * 1000 for SHIFT and 92
    // * 1000000 for RWIN make 92016123.
    for (const auto& c : cases) {
        ScriptRun run = RunScript(std::string("x = ") + c.expression + ";");
        // A script that stops with an error is compared by its code, so the table can hold
        // failures beside values.
        std::string actual = run.code ? "error " + std::to_string(run.code) : run.Global("x");
        EXPECT_EQ(actual, c.expected) << c.expression;
    }
    // The platform pointer is global and the fake is local, so it must be cleared before the fake
    // goes out of scope.
    SetKeyboardPlatform(nullptr);
}

TEST(KeyboardTest, KeyEventValues)
{
    FakeKeyboard keyboard;
    SetKeyboardPlatform(&keyboard);
    KeyEventValues a = MakeKeyEventValues(0x41, 0);
    EXPECT_EQ(a.key, 0x41u);
    EXPECT_STREQ(a.text, "A");
    KeyEventValues f1 = MakeKeyEventValues(0x70, 0);
    EXPECT_EQ(f1.key, 0x70u);
    EXPECT_STREQ(f1.text, "");
    keyboard.down = {0x10, 0x11};
    // Shift (0x10) and Control (0x11) are down and add the two low bits to the 4 passed in: 4 + 3
    // = 7.
    EXPECT_EQ(MakeKeyEventValues(0x41, 4).flags, 7);
    EXPECT_TRUE(IsNamedKey(0x5D));
    EXPECT_FALSE(IsNamedKey(0x41));
    SetKeyboardPlatform(nullptr);
}

// The hook posts OnKeyDown with (object, key, flags, text) and swallows a TAB that moved the
// focus, without an event.
TEST(KeyboardTest, HookPostsAndSwallowsTab)
{
    RegisterKeyboardClass();
    FakeKeyboard keyboard;
    SetKeyboardPlatform(&keyboard);
    ScriptRun run = RunScript("Function H(o, k, f, t) { }  x = 1;");
    CInterpretor* in = run.interpretor.get();
    // Owned by the interpreter's live list, as its own singleton is.
    CIKeyboard& keyboardObject = *new CIKeyboard(in);
    // The hook finds the script object through ObjectOfWindow, so the fake has to answer this
    // object before the first message is sent.
    keyboard.object = &keyboardObject;
    keyboard.handler = 1;
    HostMessage msg;
    // 0x0100 is WM_KEYDOWN, with the virtual key code in wParam.
    msg.message = 0x0100;
    msg.wParam = 0x41;
    // Events are counted from here, so whatever the script run left pending does not matter.
    const uint32_t before = in->PendingEventCount();
    EXPECT_EQ(keyboardObject.OnMessage(msg), 0);
    EXPECT_EQ(in->PendingEventCount(), before + 1);
    msg.wParam = 0x09;
    keyboard.tabMoves = true;
    // The result 2 marks the message as swallowed, while 0 lets it pass on. The pending count must
    // then stay where the A key left it.
    EXPECT_EQ(keyboardObject.OnMessage(msg), 2);
    EXPECT_EQ(in->PendingEventCount(), before + 1);
    msg.message = 0x0200;  // not a key message
    EXPECT_EQ(keyboardObject.OnMessage(msg), 0);
    // Only the TAB message asked for a focus move; neither the A key nor the message that is no
    // key message did.
    EXPECT_EQ(keyboard.tabs, 1);
    keyboard.object = nullptr;
    SetKeyboardPlatform(nullptr);
}

} // namespace
