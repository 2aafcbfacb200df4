// The Keyboard's message hook over real script windows under Wine: TAB and Shift+TAB move the
// focus among a Window's children, and key presses reach the OnKeyDown of their window.
#include "input/CIKeyboard.h"
#include "tests/ui/win32/WindowRun.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

namespace {

void SetShift(bool down)
{
    BYTE state[256] = {};
    GetKeyboardState(state);
    state[VK_SHIFT] = down ? 0x80 : 0;
    SetKeyboardState(state);
}

// Sends a key press through the pump: posted, so the Keyboard's hook sees it first.
void PostKey(HWND target, UINT key, bool shift)
{
    SetShift(shift);
    PostMessageA(target, WM_KEYDOWN, key, 1);
}

} // namespace

TEST(KeyboardHook, TabMovesTheFocusAmongAWindowsChildrenAndPostsNoKeyEvent)
{
    TestChild* children[2] = {};
    HWND window = nullptr;
    std::vector<std::string> focused;
    auto Focused = [&] {
        HWND f = GetFocus();
        return std::string(f == window ? "window" : f == children[0]->GetHandle() ? "first"
                           : f == children[1]->GetHandle()                         ? "second"
                                                                                   : "other");
    };
    // On each step the focus of the step before is read, then the next key is sent.
    struct Step {
        int target;  // -1 the window, else the child
        UINT key;
        bool shift;
    } steps[] = {{-1, VK_TAB, false}, {1, VK_TAB, false}, {0, VK_TAB, true}, {1, VK_TAB, true},
                 {-1, VK_TAB, true},  {-1, 'A', false}, {0, 'B', false}};
    size_t next = 0;
    RegisterKeyboardClass();
    WindowRun r = RunWindowScript(
        "log = \"\";"
        "Function Key(w, k, f, t) { log = log + k + \" \" + t + \";\"; }"
        "w = New Window(\"Tab\", 200, 100); w.OnKeyDown = Key;"
        "While (1) { Program.Wait(10); }",
        [&](int pass) {
            if (!window) {
                window = FindScriptWindow("Tab");
                if (!window)
                    return;
                CIWindow* object = WindowObject(window);
                children[0] = new TestChild(object->CIBaseClassImpl::GetInterpretor(), object, 0);
                children[1] = new TestChild(object->CIBaseClassImpl::GetInterpretor(), object, 50);
                return;
            }
            if (pass % 2 || next > std::size(steps) || !IsWindowVisible(children[1]->GetHandle()))
                return;
            if (next == 0)
                SetFocus(window);
            else
                focused.push_back(Focused());
            if (next < std::size(steps)) {
                const Step& s = steps[next];
                PostKey(s.target < 0 ? window : children[s.target]->GetHandle(), s.key, s.shift);
            } else {
                SetShift(false);
                SendMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
            }
            ++next;
        });
    EXPECT_EQ(r.run.code, 0) << r.run.message;
    const std::vector<std::string> expected = {"second", "first", "second", "first",
                                               "first", "first", "first"};
    EXPECT_EQ(focused, expected);
    // Only the letter sent to the window reaches its OnKeyDown; the children have none.
    EXPECT_EQ(r.run.Global("log"), "65 A;");
}

