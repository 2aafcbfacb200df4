// Script windows under Wine: creation and showing, events from messages the test sends on the
// pump passes, the modal block, interactive sizing and closing, with handlers that delete
// their window or fail, marked-up text read back as pixels, and the fonts of child windows.
#include "tests/ui/win32/WindowRun.h"
#include "ui/CIFont.h"

#include <gtest/gtest.h>

#include <cstdlib>

// The script's loop has no exit of its own, so a run that ends with code 0 shows that closing the
// last window ended the program.
TEST(Window, IsShownAtConstructionAndClosingTheLastOneEndsTheProgram)
{
    // Written by the callback through its reference capture; RunWindowScript returns only after
    // the script has ended, so the checks below see the final values.
    bool sawWindow = false, visible = false;
    WindowRun r = RunWindowScript(
        "w = New Window(\"Alpha\", 200, 100, 10, 10, 0xFF0000);"
        "x = w.IsVisible() + \",\" + w.GetWidth() + \",\" + w.GetHeight() + \",\" + w.GetBackColor();"
        "s = w.GetSurface(); px = s.GetPixelWidth();"
        "While (1) { Program.Wait(10); }",
        [&](int pass) {
            // From the third pass on, until the window is there: a loaded machine may show it
            // later.
            if (pass >= 3 && !sawWindow) {
                HWND w = FindScriptWindow("Alpha");
                // Set on the first pass that finds the window, which also stops the search, so the
                // close is sent once.
                sawWindow = w != nullptr;
                visible = w && IsWindowVisible(w);
                if (w)
                    SendMessageA(w, WM_SYSCOMMAND, SC_CLOSE, 0);
            }
        });
    EXPECT_TRUE(sawWindow);
    EXPECT_TRUE(visible);
    EXPECT_EQ(r.run.code, 0) << r.run.message;
    // The script gives its colour as 0xFF0000 and reads it back as a decimal number: 255 * 65536 =
    // 16711680.
    EXPECT_EQ(r.run.Global("x"), "1,200,100,16711680");
    EXPECT_EQ(r.run.Global("px"), "200");
    // The search covers the windows of this process, so null means that the closed window was
    // really destroyed and not just hidden.
    EXPECT_EQ(FindScriptWindow("Alpha"), nullptr);
}

// With SetAutoClose(0) the close only runs OnClose: the handler sets done, the loop ends and the
// script deletes the window itself.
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
            HWND w = FindScriptWindow("Beta");
            if (!w)
                return;
            // One pass only, so that the log holds each event once.
            if (pass == 3) {
                // The low word is x and the high word y, which the handler logs as "12 34"; the 1
                // after them is its comparison of the button with LEFTBUTTON.
                SendMessageA(w, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(12, 34));
                RECT rect;
                GetWindowRect(w, &rect);
                // WM_SIZING carries the proposed rectangle in screen coordinates. Moving the right
                // edge by 20 turns 300 by 200 into 320 by 200, the size the handler must log.
                rect.right += 20;
                SendMessageA(w, WM_SIZING, WMSZ_RIGHT, reinterpret_cast<LPARAM>(&rect));
                SendMessageA(w, WM_SYSCOMMAND, SC_CLOSE, 0);
            }
        });
    EXPECT_EQ(r.run.code, 0) << r.run.message;
    EXPECT_EQ(r.run.Global("log"), "down 12 34 1;size 320 200;close;");
}

TEST(Window, ClosingRunsTheHandlersQueuedBeforeItThenOnClose)
{
    // The click's handler is still queued when the close comes: both run before the window
    // goes, and with it the program.
    WindowRun r = RunWindowScript(
        "log = \"\";"
        "Function Down(w, x, y, b) { log = log + \"down;\"; }"
        "Function Closed(w) { log = log + \"close;\"; }"
        "w = New Window(\"Epsilon\", 300, 200); w.OnMouseDown = Down; w.OnClose = Closed;"
        "While (1) { Program.Wait(10); }",
        [&](int pass) {
            HWND w = FindScriptWindow("Epsilon");
            if (pass == 3 && w) {
                // Both messages go out in the same pass, which gives the script no turn between
                // them; sent on separate passes, the click's handler could have run before the
                // close came.
                SendMessageA(w, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(12, 34));
                SendMessageA(w, WM_SYSCOMMAND, SC_CLOSE, 0);
            }
        });
    EXPECT_EQ(r.run.code, 0) << r.run.message;
    EXPECT_EQ(r.run.Global("log"), "down;close;");
    EXPECT_EQ(FindScriptWindow("Epsilon"), nullptr);
}

TEST(Window, SizingHandlersThatDeleteTheirWindowOrFail)
{
    // A handler run inside the sizing deletes its window: the program goes on.
    WindowRun deleting = RunWindowScript(
        "Function Sized(w, cw, ch) { Delete w; gone = 1; }"
        "w = New Window(\"Gamma\", 300, 200); w.OnSize = Sized; gone = 0;"
        "While (!gone) { Program.Wait(10); } x = \"went on\";",
        [&](int pass) {
            HWND w = FindScriptWindow("Gamma");
            if (pass == 3 && w) {
                RECT rect;
                GetWindowRect(w, &rect);
                // The proposed height must differ from the present one, 230 against 200, for this
                // to be a change of size.
                rect.bottom += 30;
                SendMessageA(w, WM_SIZING, WMSZ_BOTTOM, reinterpret_cast<LPARAM>(&rect));
            }
        });
    EXPECT_EQ(deleting.run.code, 0) << deleting.run.message;
    // x is assigned after the loop, so it has this value only if the script ran on past the
    // handler that deleted its window.
    EXPECT_EQ(deleting.run.Global("x"), "went on");
    EXPECT_EQ(FindScriptWindow("Gamma"), nullptr);
    // A handler that raises an error ends the program with that error.
    WindowRun failing = RunWindowScript(
        "Function Sized(w, cw, ch) { y = 1 / \"a\"; }"
        "w = New Window(\"Delta\", 300, 200); w.OnSize = Sized;"
        "While (1) { Program.Wait(10); }",
        [&](int pass) {
            HWND w = FindScriptWindow("Delta");
            if (pass == 3 && w) {
                RECT rect;
                GetWindowRect(w, &rect);
                rect.bottom += 30;
                SendMessageA(w, WM_SIZING, WMSZ_BOTTOM, reinterpret_cast<LPARAM>(&rect));
            }
        });
    // The error arises in the handler and not in the main loop, yet it must become the result of
    // the whole run.
    EXPECT_EQ(failing.run.code, 12);
}

TEST(Window, AModalWindowBlocksTheOthers)
{
    // Neither answer expected below is -1, so a message that was never sent fails the test.
    LRESULT click = -1, activate = -1;
    // DoModal() does not hold the script: the loop after it keeps the pump running while the block
    // is on, and EndModal() lifts it before both windows are deleted.
    WindowRun r = RunWindowScript(
        "Function Down(w, x, y, b) { clicked = 1; }"
        "a = New Window(\"Owner\", 300, 200); a.OnMouseDown = Down; clicked = 0;"
        "d = New Window(\"Modal\", a, 100, 80, Window.FAKECHILD); d.DoModal();"
        "For (i = 0; i < 30; i++) { Program.Wait(10); }"
        "d.EndModal(); Delete d; Delete a;",
        [&](int pass) {
            HWND owner = FindScriptWindow("Owner");
            if (pass == 3 && owner) {
                click = SendMessageA(owner, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
                activate = SendMessageA(owner, WM_MOUSEACTIVATE, 0, 0);
            }
        });
    EXPECT_EQ(r.run.code, 0) << r.run.message;
    EXPECT_EQ(click, 0);
    // This answer tells Windows to leave the owner inactive and to discard the mouse message.
    EXPECT_EQ(activate, MA_NOACTIVATEANDEAT);
    // The handler sets clicked to 1, and the waits after the click would have let a queued one
    // run; 0 therefore shows that the click was dropped.
    EXPECT_EQ(r.run.Global("clicked"), "0");
}

TEST(Window, DoModalWithoutFakeChildAndOtherMemberErrors)
{
    // Each row runs as a program of its own without a callback, and its error must end the run
    // with the given code. Code 14 stands for a value out of range in one row and for a missing
    // argument in another.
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
    // A COLORREF has a zero high byte, so this start value cannot be mistaken for a colour that
    // was read.
    COLORREF pixel = 0xdeadbeef;
    LRESULT wait = -1, none = -1;
    HCURSOR shown = nullptr;
    WindowRun r = RunWindowScript(
        "w = New Window(\"Pix\", 120, 80, 10, 10, 0xFF0000); w.SetCursor(10);"
        "For (i = 0; i < 20; i++) { Program.Wait(10); if (i == 10) w.SetCursor(11); }"
        "Delete w;",
        [&](int pass) {
            HWND w = FindScriptWindow("Pix");
            if (!w)
                return;
            if (pass == 4) {
                // Has a pending paint done at once, so that the pixel is not read before the
                // background is drawn.
                UpdateWindow(w);
                HDC dc = GetDC(w);
                pixel = GetPixel(dc, 60, 40);
                ReleaseDC(w, dc);
                wait = SendMessageA(w, WM_SETCURSOR, reinterpret_cast<WPARAM>(w), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
                // Read straight after the message, before anything else can change the cursor.
                shown = GetCursor();
            }
            // Asked on every later pass, so that the answer kept is the last one before the
            // window goes, well after SetCursor(11) however fast the passes come.
            if (pass > 4)
                none = SendMessageA(w, WM_SETCURSOR, reinterpret_cast<WPARAM>(w), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
        });
    EXPECT_EQ(r.run.code, 0) << r.run.message;
    // The script's 0xFF0000 has red in the high byte, while a COLORREF has it in the low byte;
    // RGB() puts it there.
    EXPECT_EQ(pixel, RGB(255, 0, 0));
    EXPECT_EQ(wait, TRUE);
    // Loading a system cursor gives a shared handle, so comparing handles is enough.
    EXPECT_EQ(shown, LoadCursorA(nullptr, MAKEINTRESOURCEA(32514)));
    EXPECT_NE(none, -1);
    EXPECT_EQ(none, FALSE);  // no cursor of its own: the class's arrow shows
}

TEST(Window, WritesMarkedUpTextInItsColourAndSizes)
{
    // The counts are zeroed only when the pixels are read; without that pass redBelow stays -1 and
    // fails its check for 0.
    int red = -1, redBelow = -1, dark = -1;
    WindowRun r = RunWindowScript(
        "w = New Window(\"Ink\", 300, 120, 10, 10, 0xFFFFFF);"
        "w.Write(\"<font color=#FF0000><b>WWWW</b></font>\"); a = w.GetXPos();"
        "w.MoveTo(0, 60); w.Write(\"<big>WWWW</big>\"); b = w.GetXPos(); w.MoveTo(0, 95);"
        "w.Write(\"WWWW\"); c = w.GetXPos();"
        "While (1) { Program.Wait(10); }",
        [&](int pass) {
            HWND w = FindScriptWindow("Ink");
            if (!w || pass != 12)
                return;
            UpdateWindow(w);
            HDC dc = GetDC(w);
            red = redBelow = dark = 0;
            for (int y = 0; y < 120; y += 1)
                for (int x = 0; x < 300; x += 1) {
                    const COLORREF p = GetPixel(dc, x, y);
                    // The limits let in the blended edges of smoothed glyphs but keep out the
                    // white background, whose green and blue are 255.
                    const bool isRed = GetRValue(p) > 160 && GetGValue(p) < 90 && GetBValue(p) < 90;
                    if (isRed)
                        (y < 40 ? red : redBelow)++;
                    // Covers both lines written from y = 60 down. A pixel counted as red has a red
                    // value above 160 and so is never counted here.
                    if (y >= 60 && GetRValue(p) < 90 && GetGValue(p) < 90 && GetBValue(p) < 90)
                        ++dark;
                }
            ReleaseDC(w, dc);
            SendMessageA(w, WM_SYSCOMMAND, SC_CLOSE, 0);
        });
    EXPECT_EQ(r.run.code, 0) << r.run.message;
    const int a = std::atoi(r.run.Global("a").c_str());
    const int b = std::atoi(r.run.Global("b").c_str());
    const int c = std::atoi(r.run.Global("c").c_str());
    EXPECT_GT(a, 0);
    // Half as wide again leaves room for rounding: if c is 40, b must exceed 60, where 1.75 times
    // would give about 70.
    EXPECT_GT(b, c * 3 / 2);  // BIG: 1.75 times the height
    EXPECT_GE(a, c);          // bold is not narrower
    EXPECT_GT(red, 20);       // the red line
    EXPECT_EQ(redBelow, 0);
    EXPECT_GT(dark, 20);      // the big line in the pen colour
}

// Works on the objects directly from the pump callback, while the script waits, and asks the real
// control for its font at three moments.
TEST(Window, ChildWindowsShowTheirFontAndFallBackWhenItDies)
{
    LRESULT atStart = 0, withOwn = 0, afterDelete = 0;
    FontHandle windowFont = nullptr, ownFont = nullptr, defaultFont = nullptr;
    WindowRun r = RunWindowScript("w = New Window(\"Fonts\", 200, 100); While (1) { Program.Wait(10); }",
        [&](int) {
            HWND window = FindScriptWindow("Fonts");
            // ownFont also marks the work as done, so later passes do not create a second child.
            if (!window || ownFont)
                return;
            CIWindow* object = WindowObject(window);
            CInterpretor* in = object->CIBaseClassImpl::GetInterpretor();
            auto* child = new TestChild(in, object, 0);
            atStart = SendMessageA(child->GetHandle(), WM_GETFONT, 0, 0);
            // The two defaults are kept apart because the child starts with the window font but
            // falls back to the general default font.
            windowFont = in->GetDefaultWindowFont()->GetHandle();
            defaultFont = in->GetDefaultFont()->GetHandle();
            CIFont* own = CIFont::NewFont(in, "Times New Roman", 30);
            ownFont = own->GetHandle();
            child->ApplyFont(own);
            withOwn = SendMessageA(child->GetHandle(), WM_GETFONT, 0, 0);
            // The font object must not be used after this; only its saved handle value is compared
            // below.
            own->Destroy(0);
            afterDelete = SendMessageA(child->GetHandle(), WM_GETFONT, 0, 0);
            SendMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
        });
    EXPECT_EQ(r.run.code, 0) << r.run.message;
    EXPECT_EQ(reinterpret_cast<FontHandle>(atStart), windowFont);
    EXPECT_EQ(reinterpret_cast<FontHandle>(withOwn), ownFont);
    // Without this, a null font handle and a null answer would compare equal above and pass.
    EXPECT_NE(ownFont, nullptr);
    // The dying font is no longer the window's before its handle goes.
    EXPECT_EQ(reinterpret_cast<FontHandle>(afterDelete), defaultFont);
}
