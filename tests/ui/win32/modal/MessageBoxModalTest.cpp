// Message boxes under Wine, read and answered by a driver thread: caption, buttons, the
// default button and the owner, a window's events queued while a box is up, and a box whose
// owner window is destroyed under it.
#include "tests/ui/win32/WindowRun.h"
#include "tests/ui/win32/modal/ModalDriver.h"
#include "ui/CIMessageBox.h"

#include <gtest/gtest.h>

namespace {

void RegisterBoxes() { RegisterMessageBoxClass(); }

// What the driver read of a box, and the button it clicked.
struct BoxAnswer {
    const char* click;
    std::string caption, buttons;
    LRESULT defaultId = 0;
    HWND owner = nullptr;
    HWND box = nullptr;
    // Run while the box is up, before the click.
    std::function<void(HWND)> whileUp;

    bool operator()(ModalDriver& driver)
    {
        std::vector<HWND> boxes = driver.ThreadWindows("#32770");
        if (boxes.empty())
            return false;
        box = boxes[0];
        caption = ModalDriver::Text(box);
        HWND child = nullptr;
        while ((child = FindWindowExA(box, child, "Button", nullptr)) != nullptr)
            if (IsWindowVisible(child))
                buttons += ModalDriver::Text(child) + ";";
        // The default button has the focus (Wine leaves DM_GETDEFID at IDOK).
        GUITHREADINFO info = {};
        info.cbSize = sizeof info;
        if (GetGUIThreadInfo(GetWindowThreadProcessId(box, nullptr), &info) && info.hwndFocus)
            defaultId = GetDlgCtrlID(info.hwndFocus);
        owner = GetWindow(box, GW_OWNER);
        if (whileUp)
            whileUp(box);
        if (HWND button = ModalDriver::Button(box, click))
            PostMessageA(button, BM_CLICK, 0, 0);
        return true;
    }
};

ScriptRun RunBox(const char* script, BoxAnswer& answer, bool* timedOut)
{
    ModalDriver* self = nullptr;
    ModalDriver driver(GetCurrentThreadId(), [&] { return self && answer(*self); });
    self = &driver;
    ScriptRun run = RunPumpedScript(script, {}, RegisterBoxes);
    *timedOut = driver.TimedOut();
    return run;
}

} // namespace

TEST(MessageBoxModal, BoxesShowTheirCaptionButtonsAndDefault)
{
    const struct {
        const char* script;
        const char* click;
        const char* caption;
        const char* buttons;
        LRESULT defaultId;
        const char* answer;
    } cases[] = {
        {"b = New MessageBox(); x = b.OkBox(\"Hello\");", "OK", "Error", "OK;", IDOK, "1"},
        {"b = New MessageBox(); b.SetDefaultButton(2); x = b.YesNoBox(\"Q\", \"Question\", b.ICONQUESTION);",
         "&Yes", "Question", "&Yes;&No;", IDNO, "6"},
        {"b = New MessageBox(); x = b.OkCancelBox(12, \"Number\");", "Cancel", "Number", "OK;Cancel;",
         IDOK, "2"},
    };
    for (const auto& c : cases) {
        BoxAnswer answer{c.click, {}, {}, 0, nullptr, nullptr, {}};
        bool timedOut = true;
        ScriptRun run = RunBox(c.script, answer, &timedOut);
        EXPECT_EQ(run.code, 0) << c.script << ": " << run.message;
        EXPECT_FALSE(timedOut) << c.script;
        EXPECT_EQ(answer.caption, c.caption) << c.script;
        EXPECT_EQ(answer.buttons, c.buttons) << c.script;
        EXPECT_EQ(answer.defaultId, c.defaultId) << c.script;
        EXPECT_EQ(run.Global("x"), c.answer) << c.script;
    }
}

TEST(MessageBoxModal, AWindowArgumentOwnsTheBoxAndItsEventsWaitForTheBox)
{
    HWND window = nullptr;
    BoxAnswer answer{"OK", {}, {}, 0, nullptr, nullptr, {}};
    answer.whileUp = [&](HWND) {
        window = FindScriptWindow("BoxOwner");
        PostMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
        Sleep(300);
    };
    bool timedOut = true;
    ScriptRun run = RunBox(
        "log = \"\"; r = -1; Function Down(w, x, y, b) { log = log + \"down \" + r + \";\"; }"
        "w = New Window(\"BoxOwner\", 300, 200); w.OnMouseDown = Down; b = New MessageBox();"
        " r = b.OkBox(\"Owned\", \"Owner\", w); log = log + \"returned;\";"
        " For (n = 0; n < 20; n++) Program.Wait(10); Delete w;",
        answer, &timedOut);
    ASSERT_EQ(run.code, 0) << run.message;
    EXPECT_FALSE(timedOut);
    EXPECT_NE(window, nullptr);
    EXPECT_EQ(answer.owner, window);
    // Queued while the box was up, run once it had answered.
    EXPECT_EQ(run.Global("log"), "down 1;returned;");
}

TEST(MessageBoxModal, ABoxEndsWithItsOwnerWindowAndTheScriptGoesOn)
{
    // A second window keeps the program running once the owner is gone.
    const struct {
        const char* script;
        bool objectLives;  // only the object's own owner takes the object with it
    } cases[] = {
        {"b = New MessageBox(w); r = b.OkBox(\"Owned\");", false},
        {"b = New MessageBox(); r = b.OkBox(\"Owned\", \"Owner\", w);", true},
    };
    for (const auto& c : cases) {
        HWND box = nullptr, owner = nullptr;
        std::string ownerTitle;
        ModalDriver* self = nullptr;
        ModalDriver driver(GetCurrentThreadId(), [&] {
            if (!self)
                return false;
            if (!box) {
                std::vector<HWND> boxes = self->ThreadWindows("#32770");
                if (boxes.empty())
                    return false;
                box = boxes[0];
                owner = GetWindow(box, GW_OWNER);
                ownerTitle = ModalDriver::Text(owner);
                PostMessageA(owner, WM_CLOSE, 0, 0);
                return false;
            }
            return !IsWindow(box) && !IsWindow(owner);
        }, 20000);  // Wine takes seconds to destroy a window that owns a box
        self = &driver;
        ScriptRun run = RunPumpedScript(
            std::string("keep = New Window(\"BoxKeeper\", 200, 100);"
                        " w = New Window(\"BoxOwner\", 300, 200); r = -1; ") +
                c.script + " went = 1; For (n = 0; n < 30; n++) Program.Wait(10); Delete keep;",
            {}, RegisterBoxes);
        // Seen by the driver while the other window still ran the program.
        const bool done = driver.Done(), timedOut = driver.TimedOut();
        EXPECT_EQ(run.code, 0) << c.script << ": " << run.message;
        EXPECT_FALSE(timedOut) << c.script;
        EXPECT_EQ(ownerTitle, "BoxOwner") << c.script;
        EXPECT_TRUE(done) << c.script;
        EXPECT_EQ(run.Global("went"), "1") << c.script;
        EXPECT_EQ(run.Global("r"), "0") << c.script;
        EXPECT_EQ(run.Global("w") == "<object>", false) << c.script;
        EXPECT_EQ(run.Global("b") == "<object>", c.objectLives) << c.script;
    }
}
