// ScrollBar and Slider under Wine: sizes, a real arrow click through the bar's tracking loop,
// negative ranges, handlers that delete the bar or its Window mid-scroll, a Window's own bars
// and their geometry, ticks, and the collection of an unreferenced Slider.
#include "tests/ui/win32/ControlRun.h"

#include <commctrl.h>
#include <gtest/gtest.h>

namespace {

// Bounded at 500 passes, so a scroll event that never comes cannot hang the test. The loop uses
// the script's global i and needs done set to 0 beforehand.
const char kWaitDone[] = "For (i = 0; i < 500 && !done; i++) { Program.Wait(10); }";

std::string WithWait(const std::string& script) { return script + kWaitDone; }

// Gives the first control of the class whatever its text, so it suits windows where one such
// control is expected.
HWND FindBar(const char* title, const char* className)
{
    return FindControl(title, className, nullptr);
}

} // namespace

TEST(ScrollBar, SizesRangesAndTicks)
{
    WindowRun r = RunControlScript(
        "w = New Window(\"Sizes\", 400, 300);"
        "h = New ScrollBar(w, 10, 10, 200); v = New ScrollBar(w, ScrollBar.VERT, 10, 40, 200);"
        "d = New ScrollBar(w); x = h.GetWidth() + \",\" + h.GetHeight() + \";\" + v.GetWidth() + \",\""
        " + v.GetHeight() + \";\" + d.GetWidth() + \",\" + d.GetHeight() + \";\" + d.GetPos();"
        "h.SetRange(80, 20); h.SetPos(10); lo = h.GetPos(); h.SetPos(90); hi = h.GetPos();"
        "h.SetRange(-10, 10); h.SetPos(-5); neg = h.GetPos();"
        "s = New Slider(w, Slider.ENABLESELRANGE, 10, 100, 200); s.SetRange(10, -10); sr = s.GetRangeMin() + \",\" + s.GetRangeMax();"
        "s.SetRange(0, 100); s.SetTick(25); s.SetTick(50); n = s.GetNumTicks();"
        "t = s.GetTick(0) + \",\" + s.GetTick(n - 1) + \",\" + s.GetTick(9);"
        "s.SetSelection(70, 30); sel = s.GetSelectionStart() + \",\" + s.GetSelectionEnd();"
        "s.SetPos(40); sp = s.GetPos(); p0 = s.GetTickPos(0); p1 = s.GetTickPos(n - 1);");
    EXPECT_EQ(r.run.code, 0) << r.run.message;
    // The thickness of a bar is a system setting, so the expected text is built from the metrics
    // and not from fixed numbers.
    const int cy = GetSystemMetrics(SM_CYHSCROLL), cx = GetSystemMetrics(SM_CXVSCROLL);
    // A length of 200 becomes the width of a horizontal bar and the height of a vertical one. With
    // no arguments the bar is horizontal, 100 long and at position 0.
    EXPECT_EQ(r.run.Global("x"), "200," + std::to_string(cy) + ";" + std::to_string(cx) +
                                     ",200;100," + std::to_string(cy) + ";0");
    // SetRange(80, 20) is put in order as 20 to 80, and positions are held inside it: 10 becomes
    // 20, and 90 becomes 80.
    EXPECT_EQ(r.run.Global("lo"), "20");
    EXPECT_EQ(r.run.Global("hi"), "80");
    EXPECT_EQ(r.run.Global("neg"), "-5");
    EXPECT_EQ(r.run.Global("sr"), "-10,10");
    // The two ends count as ticks: 0, 25, 50 and 100.
    EXPECT_EQ(r.run.Global("n"), "4");
    // Tick 3 is the last, at 100; index 9 is past it and gives the same 100.
    EXPECT_EQ(r.run.Global("t"), "0,100,100");
    // A selection given backwards, 70 to 30, comes back in order.
    EXPECT_EQ(r.run.Global("sel"), "30,70");
    EXPECT_EQ(r.run.Global("sp"), "40");
    // Only the order is compared, because the pixel positions depend on how the control is drawn.
    EXPECT_LT(std::stoi(r.run.Global("p0")), std::stoi(r.run.Global("p1")));
}

TEST(ScrollBar, AnArrowClickAndADragPostOnScroll)
{
    bool sent = false;
    WindowRun r = RunControlScript(
        WithWait("done = 0; log = \"\"; w = New Window(\"Arrow\", 300, 200);"
                 "Function Scrolled(b, p, c) { log = log + p + \" \" + c + \";\"; if (c == b.ENDSCROLL) done = done + 1; }"
                 "Function Slid(s, p, c) { log = log + \"slider \" + c + \";\"; }"
                 "b = New ScrollBar(w, 10, 10, 200); b.OnScroll = Scrolled;"
                 "n = New ScrollBar(w, 10, 40, 200); n.SetRange(-10, 10); n.OnScroll = Scrolled;"
                 "s = New Slider(w, 10, 80, 200); s.OnScroll = Slid;"
                 "z = New StaticText(w, \"Ready\");"),
        [&](int) {
            HWND window = FindScriptWindow("Arrow");
            HWND bar = window ? FindWindowExA(window, nullptr, "ScrollBar", nullptr) : nullptr;
            // The search resumes behind the first bar and so finds the second, whose range is -10
            // to 10.
            HWND negative = bar ? FindWindowExA(window, bar, "ScrollBar", nullptr) : nullptr;
            HWND slider = FindBar("Arrow", TRACKBAR_CLASSA);
            if (sent || !negative || !slider || !FindControl("Arrow", "Static", "Ready"))
                return;
            sent = true;
            // The bar's tracking loop reads the mouse from the queue: the button-up is queued
            // before the button-down starts it.
            PostMessageA(bar, WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
            // The point (3, 3) lies on the arrow at the low end. The call returns when the
            // tracking loop has taken the queued button-up.
            SendMessageA(bar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
            // The message carries the position in 16 bits, where -7 becomes 65529. The handler
            // gets -7 only if those bits are read back as signed.
            const WPARAM track = MAKEWPARAM(SB_THUMBTRACK, static_cast<WORD>(-7));
            SendMessageA(window, WM_HSCROLL, track, reinterpret_cast<LPARAM>(negative));
            SendMessageA(window, WM_HSCROLL, SB_ENDSCROLL, reinterpret_cast<LPARAM>(negative));
            SendMessageA(window, WM_HSCROLL, TB_LINEDOWN, reinterpret_cast<LPARAM>(slider));
        });
    EXPECT_EQ(r.run.code, 0) << r.run.message;
    const std::string log = r.run.Global("log");
    // Searching backwards from position 0 can match only at the start, so this tests how the log
    // begins. The bar is already at its minimum, so a step down leaves it at 0, and the code for
    // that step is 0.
    EXPECT_EQ(log.rfind("0 0;", 0), 0u) << log;
    // SB_THUMBTRACK is 5. This entry and the slider's are looked for anywhere in the log, so other
    // entries between them do not matter.
    EXPECT_NE(log.find("-7 5;"), std::string::npos) << log;
    EXPECT_NE(log.find("slider 1;"), std::string::npos) << log;
}

TEST(ScrollBar, HandlersThatDeleteTheBarOrItsWindowMidScroll)
{
    // One run deletes the bar inside its own handler; the other deletes the Window, which takes
    // the bar with it.
    for (const char* deleted : {"b", "w"}) {
        bool sent = false;
        WindowRun r = RunControlScript(
            WithWait(std::string("done = 0; w = New Window(\"Gone\", 300, 200);"
                                 "Function Scrolled(x, p, c) { Delete ") +
                     deleted +
                     "; done = 1; }"
                     "b = New ScrollBar(w, 10, 10, 200); b.OnScroll = Scrolled;"
                     "z = New StaticText(w, \"Ready\");") +
                "y = \"went on\";",
            [&](int) {
                HWND window = FindScriptWindow("Gone");
                HWND bar = FindBar("Gone", "ScrollBar");
                if (sent || !bar || !FindControl("Gone", "Static", "Ready"))
                    return;
                sent = true;
                // The handler may already have destroyed the bar after an earlier send, so the
                // handle is tested before each use. The positions sent are 5, 6 and 7.
                for (int i = 0; i < 3 && IsWindow(bar); ++i)
                    SendMessageA(window, WM_HSCROLL, MAKEWPARAM(SB_THUMBTRACK, 5 + i),
                                 reinterpret_cast<LPARAM>(bar));
            });
        EXPECT_EQ(r.run.code, 0) << deleted << ": " << r.run.message;
        // Assigned after the wait, so it is there only if the script survived the deletion.
        EXPECT_EQ(r.run.Global("y"), "went on") << deleted;
    }
}

TEST(ScrollBar, AWindowsOwnBars)
{
    bool sent = false;
    // The geometry is read before the wait, the position after it. Both own bars are then deleted,
    // and the Window is pumped for ten more passes without them.
    WindowRun r = RunControlScript(
        WithWait("done = 0; log = \"\"; w = New Window(\"Own\", 300, 200, Window.VSCROLL, Window.HSCROLL);"
                 "Function Scrolled(b, p, c) { log = log + p + \" \" + c + \";\"; done = 1; }"
                 "v = w.GetVerticalScrollBar(); v.OnScroll = Scrolled;"
                 "g = v.GetX() + \",\" + v.GetY() + \",\" + v.GetWidth() + \",\" + v.GetHeight() + \",\" + w.GetWidth() + \",\" + w.GetHeight();"
                 "z = New StaticText(w, \"Ready\");") +
            "p = v.GetPos(); h = w.GetHorizontalScrollBar(); Delete h; Delete v;"
            "For (i = 0; i < 10; i++) Program.Wait(10);",
        [&](int) {
            HWND window = FindScriptWindow("Own");
            if (!window || !FindControl("Own", "Static", "Ready"))
                return;
            if (!sent) {
                sent = true;
                // An lParam of 0 says that the message is from the window's own bar and not from a
                // control. SB_LINEDOWN is 1.
                SendMessageA(window, WM_VSCROLL, SB_LINEDOWN, 0);
            }
        });
    EXPECT_EQ(r.run.code, 0) << r.run.message;
    // One line down moves the position from 0 to 1, and the second 1 is the scroll code.
    EXPECT_EQ(r.run.Global("log"), "1 1;");
    EXPECT_EQ(r.run.Global("p"), "1");
    const std::string g = r.run.Global("g");
    const int cx = GetSystemMetrics(SM_CXVSCROLL);
    // x = the Window's width minus the bar's width; the bar as high as the Window.
    int gx = 0, gy = 0, gw = 0, gh = 0, ww = 0, wh = 0;
    // The checks below need all six numbers, so a short parse stops the test here.
    ASSERT_EQ(sscanf(g.c_str(), "%d,%d,%d,%d,%d,%d", &gx, &gy, &gw, &gh, &ww, &wh), 6) << g;
    EXPECT_EQ(gx, ww - cx) << g;
    EXPECT_EQ(gy, 0);
    EXPECT_EQ(gw, cx);
    EXPECT_EQ(gh, wh);
    // A deleted own bar: the getter fails again.
    struct Gone {
        const char* style;
        const char* getter;
        int32_t code;
    } gones[] = {{"VSCROLL", "GetVerticalScrollBar", 114}, {"HSCROLL", "GetHorizontalScrollBar", 113}};
    // Each script fetches the bar once, deletes it and calls the getter again; the expected code
    // is from that second call, and it differs for the two directions.
    for (const Gone& c : gones) {
        WindowRun gone = RunControlScript(std::string("w = New Window(\"Own2\", 300, 200, Window.") +
                                          c.style + "); v = w." + c.getter + "(); Delete v; w." +
                                          c.getter + "();");
        EXPECT_EQ(gone.run.code, c.code) << c.getter;
    }
}

TEST(Slider, AnUnreferencedSliderIsCollectedAndAScrollBarIsNot)
{
    bool seen = false;
    HWND slider = nullptr, bar = nullptr;
    // Clearing a and b drops the script's references to both controls. "Ready" is created only
    // after Program.Flush, so the callback looks once that call is over.
    WindowRun r = RunControlScript(
        "w = New Window(\"Collect\", 300, 200); a = New Slider(w); b = New ScrollBar(w);"
        "a = 0; b = 0; Program.Flush(); z = New StaticText(w, \"Ready\");"
        "For (i = 0; i < 20; i++) Program.Wait(10);",
        [&](int) {
            if (seen || !FindControl("Collect", "Static", "Ready"))
                return;
            seen = true;
            slider = FindBar("Collect", TRACKBAR_CLASSA);
            bar = FindBar("Collect", "ScrollBar");
        });
    EXPECT_EQ(r.run.code, 0) << r.run.message;
    // The slider's handle starts as null, so without this check the next line would pass even if
    // nothing had been looked up.
    ASSERT_TRUE(seen);
    EXPECT_EQ(slider, nullptr);
    // The bar lost its reference in the same way, yet its control window is still there.
    EXPECT_NE(bar, nullptr);
}
