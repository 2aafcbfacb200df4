// Message sequences of script windows under Wine, recorded by a hook on every message sent to
// the thread's windows: a Window shown at construction is brought over the others and back, a
// child control is created hidden and shown by the first refresh pass, a move brings a window
// to the front. Each table is checked in order; other messages may come between.
#include "tests/ui/win32/ControlRun.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Message {
    HWND window;
    UINT message;
    WPARAM wParam;
    HWND insertAfter;   // WM_WINDOWPOSCHANGING
    UINT positionFlags; // WM_WINDOWPOSCHANGING
    LONG createStyle;   // WM_CREATE
};

std::vector<Message>* g_messages;

LRESULT CALLBACK RecordMessage(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HC_ACTION && g_messages) {
        const auto* sent = reinterpret_cast<const CWPSTRUCT*>(lParam);
        Message m{sent->hwnd, sent->message, sent->wParam, nullptr, 0, 0};
        if (sent->message == WM_WINDOWPOSCHANGING) {
            const auto* pos = reinterpret_cast<const WINDOWPOS*>(sent->lParam);
            m.insertAfter = pos->hwndInsertAfter;
            m.positionFlags = pos->flags;
        } else if (sent->message == WM_CREATE) {
            m.createStyle = reinterpret_cast<const CREATESTRUCTA*>(sent->lParam)->style;
        }
        g_messages->push_back(m);
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// Records the messages sent to the windows of this thread while it lives.
class MessageRecorder {
public:
    MessageRecorder()
        : m_hook(SetWindowsHookExA(WH_CALLWNDPROC, RecordMessage, nullptr, GetCurrentThreadId()))
    {
        g_messages = &messages;
    }
    ~MessageRecorder()
    {
        g_messages = nullptr;
        if (m_hook)
            UnhookWindowsHookEx(m_hook);
    }
    MessageRecorder(const MessageRecorder&) = delete;
    MessageRecorder& operator=(const MessageRecorder&) = delete;

    bool Installed() const { return m_hook != nullptr; }
    std::vector<Message> messages;

private:
    HHOOK m_hook;
};

constexpr WPARAM kAnyWParam = ~WPARAM(0);
const HWND kAnyPlace = reinterpret_cast<HWND>(intptr_t(-100));

struct Expected {
    UINT message;
    WPARAM wParam = kAnyWParam;
    HWND insertAfter = kAnyPlace;
    UINT positionFlags = 0;  // bits that must be set
    LONG styleClear = 0;     // WM_CREATE: style bits that must be clear
};

bool Matches(const Message& m, const Expected& e)
{
    return m.message == e.message && (e.wParam == kAnyWParam || m.wParam == e.wParam) &&
           (e.insertAfter == kAnyPlace || m.insertAfter == e.insertAfter) &&
           (m.positionFlags & e.positionFlags) == e.positionFlags && (m.createStyle & e.styleClear) == 0;
}

std::string Describe(const std::vector<Message>& messages, HWND window)
{
    std::string text;
    for (const Message& m : messages) {
        if (m.window != window)
            continue;
        char line[96];
        std::snprintf(line, sizeof line, "  0x%04x wParam %llu after %lld flags 0x%x style 0x%lx\n", m.message,
                      static_cast<unsigned long long>(m.wParam),
                      static_cast<long long>(reinterpret_cast<intptr_t>(m.insertAfter)), m.positionFlags,
                      static_cast<unsigned long>(m.createStyle));
        text += line;
    }
    return text;
}

// Each expected message in order among those sent to the window; on a miss, the test fails at
// the caller's line with the first missing entry and everything the window was sent.
void CheckSequence(const std::vector<Message>& messages, HWND window, const std::vector<Expected>& expected,
                   const char* file, int line)
{
    size_t next = 0;
    for (const Message& m : messages) {
        if (next < expected.size() && m.window == window && Matches(m, expected[next]))
            ++next;
    }
    if (next < expected.size()) {
        ADD_FAILURE_AT(file, line) << "entry " << next << " (message 0x" << std::hex << expected[next].message
                                   << ") not seen; the window was sent:\n"
                                   << Describe(messages, window);
    }
}
#define CHECK_SEQUENCE(messages, window, ...) CheckSequence(messages, window, __VA_ARGS__, __FILE__, __LINE__)

constexpr UINT kNoMoveNoSize = SWP_NOMOVE | SWP_NOSIZE;

} // namespace

TEST(WindowMessages, ShowingAndMovingBringTheWindowOverTheOthersAndBack)
{
    const struct Case {
        const char* title;
        const char* script;
        std::vector<Expected> expected;
    } cases[] = {
        {"SeqShow", "w = New Window(\"SeqShow\", 160, 100, 10, 10);",
         {{WM_SHOWWINDOW, TRUE},
          {WM_WINDOWPOSCHANGING, kAnyWParam, HWND_TOPMOST, kNoMoveNoSize},
          {WM_WINDOWPOSCHANGING, kAnyWParam, HWND_NOTOPMOST, kNoMoveNoSize},
          {WM_DESTROY}}},
        {"SeqMove", "w = New Window(\"SeqMove\", 160, 100, 10, 10); Program.Wait(100); w.SetPosition(30, 40);",
         {{WM_SHOWWINDOW, TRUE},
          {WM_WINDOWPOSCHANGING, kAnyWParam, HWND_TOPMOST, kNoMoveNoSize},
          {WM_WINDOWPOSCHANGING, kAnyWParam, HWND_TOP, SWP_NOSIZE},
          {WM_WINDOWPOSCHANGING, kAnyWParam, HWND_NOTOPMOST, kNoMoveNoSize},
          {WM_DESTROY}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        MessageRecorder recorder;
        ASSERT_TRUE(recorder.Installed());
        HWND window = nullptr;
        WindowRun r = RunWindowScript(std::string(c.script) + " For (i = 0; i < 30; i++) { Program.Wait(10); } Delete w;",
                                      [&](int) {
                                          if (!window)
                                              window = FindScriptWindow(c.title);
                                      });
        ASSERT_EQ(r.run.code, 0) << r.run.message;
        ASSERT_NE(window, nullptr);
        CHECK_SEQUENCE(recorder.messages, window, c.expected);
    }
}

TEST(WindowMessages, AChildIsCreatedHiddenAndShownByTheRefresh)
{
    MessageRecorder recorder;
    ASSERT_TRUE(recorder.Installed());
    HWND button = nullptr;
    bool visibleAtFirstSight = true;
    WindowRun r = RunControlScript("w = New Window(\"SeqParent\", 200, 120); b = New Button(w, \"Push\");"
                                   " For (i = 0; i < 30; i++) { Program.Wait(10); } Delete w;",
                                   [&](int) {
                                       if (!button && (button = FindControl("SeqParent", "Button", "Push")))
                                           visibleAtFirstSight = IsWindowVisible(button) != FALSE;
                                   });
    ASSERT_EQ(r.run.code, 0) << r.run.message;
    ASSERT_NE(button, nullptr);
    // The pass that finds the button comes before the refresh that shows it.
    EXPECT_FALSE(visibleAtFirstSight);
    CHECK_SEQUENCE(recorder.messages, button,
                   {{WM_CREATE, kAnyWParam, kAnyPlace, 0, WS_VISIBLE}, {WM_SHOWWINDOW, TRUE}, {WM_DESTROY}});
}
