// Script windows under Wine: creation and showing, events from messages the test sends on the
// pump passes, the modal block, interactive sizing and closing, with handlers that delete
// their window or fail.
#include "core/Program.h"
#include "core/win32/Win32Platform.h"
#include "tests/core/ScriptRun.h"
#include "tests/ui/win32/WindowRun.h"
#include "surface/SurfaceLibrary.h"
#include "ui/CISurface.h"
#include "ui/win32/CIWindow.h"
#include "ui/win32/MainWindowClass.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace {

struct WindowRun {
    ScriptRun run;
    int passes;
};

// Runs a script with the Window class and the real message pump; onPass sees each pump pass
// (the script's windows are found by their title).
WindowRun RunWindowScript(const std::string& text, std::function<void(int)> onPass = {})
{
    WindowRun result;
    result.run = RunPumpedScript(text, std::move(onPass), nullptr, &result.passes);
    return result;
}

HWND Find(const char* title) { return FindWindowA("3DVMainClass", title); }

} // namespace

TEST(Window, IsShownAtConstructionAndClosingTheLastOneEndsTheProgram)
{
    bool sawWindow = false, visible = false;
    WindowRun r = RunWindowScript(
        "w = New Window(\"Alpha\", 200, 100, 10, 10, 0xFF0000);"
        "x = w.IsVisible() + \",\" + w.GetWidth() + \",\" + w.GetHeight() + \",\" + w.GetBackColor();"
        "s = w.GetSurface(); px = s.GetPixelWidth();"
        "While (1) { Program.Wait(10); }",
        [&](int pass) {
            if (pass == 3) {
                HWND w = Find("Alpha");
                sawWindow = w != nullptr;
                visible = w && IsWindowVisible(w);
                if (w)
                    SendMessageA(w, WM_SYSCOMMAND, SC_CLOSE, 0);
            }
        });
    EXPECT_TRUE(sawWindow);
    EXPECT_TRUE(visible);
    EXPECT_EQ(r.run.code, 0) << r.run.message;
    EXPECT_EQ(r.run.Global("x"), "1,200,100,16711680");
    EXPECT_EQ(r.run.Global("px"), "200");
    EXPECT_EQ(Find("Alpha"), nullptr);
}

TEST(Window, EventsCarryTheWindowAndTheMessageArguments)
{
    WindowRun r = RunWindowScript(
        "log = \"\";"
        "Function Down(w, x, y, b) { log = log + \"down \" + x + \" \" + y + \" \" + (b == w.LEFTBUTTON) + \";\"; }"
        "Function Sized(w, cw, ch) { log = log + \"size \" + cw + \" \" + ch + \";\"; }"
        "Function Closed(w) { log = log + \"close;\"; done = 1; }"
        "w = New Window(\"Beta\", 300, 200);"
        "w.OnMouseDown = Down; w.OnSize = Sized; w.OnClose = Closed; w.SetAutoClose(0);"
        "done = 0; While (!done) { Program.Wait(10); } Delete w;",
        [&](int pass) {
            HWND w = Find("Beta");
            if (!w)
                return;
            if (pass == 3) {
                SendMessageA(w, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(12, 34));
                RECT rect;
                GetWindowRect(w, &rect);
                rect.right += 20;
                SendMessageA(w, WM_SIZING, WMSZ_RIGHT, reinterpret_cast<LPARAM>(&rect));
                SendMessageA(w, WM_SYSCOMMAND, SC_CLOSE, 0);
            }
        });
    EXPECT_EQ(r.run.code, 0) << r.run.message;
    EXPECT_EQ(r.run.Global("log"), "down 12 34 1;size 320 200;close;");
}

TEST(Window, SizingHandlersThatDeleteTheirWindowOrFail)
{
    // A handler run inside the sizing deletes its window: the program goes on.
    WindowRun deleting = RunWindowScript(
        "Function Sized(w, cw, ch) { Delete w; gone = 1; }"
        "w = New Window(\"Gamma\", 300, 200); w.OnSize = Sized; gone = 0;"
        "While (!gone) { Program.Wait(10); } x = \"went on\";",
        [&](int pass) {
            HWND w = Find("Gamma");
            if (pass == 3 && w) {
                RECT rect;
                GetWindowRect(w, &rect);
                rect.bottom += 30;
                SendMessageA(w, WM_SIZING, WMSZ_BOTTOM, reinterpret_cast<LPARAM>(&rect));
            }
        });
    EXPECT_EQ(deleting.run.code, 0) << deleting.run.message;
    EXPECT_EQ(deleting.run.Global("x"), "went on");
    EXPECT_EQ(Find("Gamma"), nullptr);
    // A handler that raises an error ends the program with that error.
    WindowRun failing = RunWindowScript(
        "Function Sized(w, cw, ch) { y = 1 / \"a\"; }"
        "w = New Window(\"Delta\", 300, 200); w.OnSize = Sized;"
        "While (1) { Program.Wait(10); }",
        [&](int pass) {
            HWND w = Find("Delta");
            if (pass == 3 && w) {
                RECT rect;
                GetWindowRect(w, &rect);
                rect.bottom += 30;
                SendMessageA(w, WM_SIZING, WMSZ_BOTTOM, reinterpret_cast<LPARAM>(&rect));
            }
        });
    EXPECT_EQ(failing.run.code, 12);
}

TEST(Window, AModalWindowBlocksTheOthers)
{
    LRESULT click = -1, activate = -1;
    WindowRun r = RunWindowScript(
        "Function Down(w, x, y, b) { clicked = 1; }"
        "a = New Window(\"Owner\", 300, 200); a.OnMouseDown = Down; clicked = 0;"
        "d = New Window(\"Modal\", a, 100, 80, Window.FAKECHILD); d.DoModal();"
        "For (i = 0; i < 30; i++) { Program.Wait(10); }"
        "d.EndModal(); Delete d; Delete a;",
        [&](int pass) {
            HWND owner = Find("Owner");
            if (pass == 3 && owner) {
                click = SendMessageA(owner, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
                activate = SendMessageA(owner, WM_MOUSEACTIVATE, 0, 0);
            }
        });
    EXPECT_EQ(r.run.code, 0) << r.run.message;
    EXPECT_EQ(click, 0);
    EXPECT_EQ(activate, MA_NOACTIVATEANDEAT);
    EXPECT_EQ(r.run.Global("clicked"), "0");
}

TEST(Window, DoModalWithoutFakeChildAndOtherMemberErrors)
{
    struct Case {
        const char* script;
        int code;
    } cases[] = {
        {"w = New Window(\"E1\"); w.DoModal();", 105},
        {"w = New Window(\"E2\", Window.NOSURFACE); w.GetSurface();", 10},
        {"w = New Window(\"E3\"); w.SetAutoClose(2);", 14},
        {"w = New Window(\"E4\"); w.GetVerticalScrollBar();", 114},
        {"w = New Window(\"E5\"); w.GetXScreen();", 14},
        {"w = New Window(\"E6\"); w.GetPrivateData();", 41},
    };
    for (const Case& c : cases) {
        WindowRun r = RunWindowScript(c.script);
        EXPECT_EQ(r.run.code, c.code) << c.script;
    }
}

TEST(Window, PaintsItsBackgroundAndKeepsItsCursor)
{
    COLORREF pixel = 0xdeadbeef;
    LRESULT wait = -1, none = -1;
    HCURSOR shown = nullptr;
    WindowRun r = RunWindowScript(
        "w = New Window(\"Pix\", 120, 80, 10, 10, 0xFF0000); w.SetCursor(10);"
        "For (i = 0; i < 20; i++) { Program.Wait(10); if (i == 10) w.SetCursor(11); }"
        "Delete w;",
        [&](int pass) {
            HWND w = Find("Pix");
            if (!w)
                return;
            if (pass == 4) {
                UpdateWindow(w);
                HDC dc = GetDC(w);
                pixel = GetPixel(dc, 60, 40);
                ReleaseDC(w, dc);
                wait = SendMessageA(w, WM_SETCURSOR, reinterpret_cast<WPARAM>(w), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
                shown = GetCursor();
            }
            if (pass == 40)
                none = SendMessageA(w, WM_SETCURSOR, reinterpret_cast<WPARAM>(w), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
        });
    EXPECT_EQ(r.run.code, 0) << r.run.message;
    EXPECT_EQ(pixel, RGB(255, 0, 0));
    EXPECT_EQ(wait, TRUE);
    EXPECT_EQ(shown, LoadCursorA(nullptr, MAKEINTRESOURCEA(32514)));
    EXPECT_NE(none, -1);
    EXPECT_EQ(none, FALSE);  // no cursor of its own: the class's arrow shows
}
