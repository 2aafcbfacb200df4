// Push buttons, check boxes, radio buttons, group boxes and static texts under Wine: their
// placement from the text, their styles, their notifications through the parent Window's
// filters, their colours in WM_CTLCOLOR*, image drawing in WM_DRAWITEM and the repaint of the
// passive controls by the refresh pass.
#include "tests/ui/win32/ControlRun.h"

#include <gtest/gtest.h>

namespace {

// The script ends by itself once done is set, or after about five seconds.
const char kWaitDone[] = "For (i = 0; i < 500 && !done; i++) { Program.Wait(10); }";

// Appends the wait loop to a script, so code concatenated after the result runs only once done is
// set or the loop has run out. The loop counts in the global i, so a script must not keep a value
// of its own there.
std::string WithWait(const std::string& script) { return script + kWaitDone; }

} // namespace

// The script measures the controls itself and reports most sizes as differences from the
// StaticText with the same words. That keeps the expected string free of the font's actual text
// width.
TEST(Button, PlacementAndStyleFollowTheTextAndTheImages)
{
    // Both stay zero until the callback has found the two buttons. textStyle also serves as the
    // flag that the styles have been read.
    uint32_t textStyle = 0, imageStyle = 0;
    WindowRun r = RunControlScript(
        "w = New Window(\"Place\", 300, 200);"
        "t = New StaticText(\"Hello there\"); th = t.GetHeight();"
        "b = New Button(\"Hello there\"); c = New CheckBox(\"Hello there\");"
        "k = New Button(w, \"Hello there\", 5, 6, 7, 8);"
        "s = New Surface(8, 8); s.Clear(0xFF0000); p = New Button(w, \"Pic\", 100, 100, 40, 30, s);"
        "r = New RadioButton(w, \"R\");"
        "x = t.GetX() + \",\" + t.GetY() + \";\" + b.GetX() + \",\" + b.GetY() + \";\""
        " + (b.GetWidth() - t.GetWidth()) + \",\" + (b.GetHeight() - t.GetHeight()) + \";\""
        " + (c.GetWidth() - t.GetWidth()) + \",\" + (c.GetHeight() - t.GetHeight()) + \";\""
        " + k.GetX() + \",\" + k.GetY() + \",\" + k.GetWidth() + \",\" + k.GetHeight() + \";\""
        " + r.GetX() + \",\" + r.GetY() + \",\" + r.GetWidth() + \",\" + r.GetHeight();"
        "done = 0;" + std::string(kWaitDone),
        [&](int) {
            HWND text = FindControl("Place", "Button", "Hello there");
            HWND image = FindControl("Place", "Button", "Pic");
            // A visible window has WS_VISIBLE in its style, so textStyle is non-zero after the
            // first reading and the block runs once.
            if (text && image && !textStyle && IsWindowVisible(text)) {
                textStyle = static_cast<uint32_t>(GetWindowLongA(text, GWL_STYLE));
                imageStyle = static_cast<uint32_t>(GetWindowLongA(image, GWL_STYLE));
                // Nothing in this script sets done, so the test closes the window itself as soon
                // as both styles are known.
                SendMessageA(FindScriptWindow("Place"), WM_SYSCOMMAND, SC_CLOSE, 0);
            }
        });
    EXPECT_EQ(r.run.code, 0) << r.run.message;
    // The stock GUI font is higher than 15 pixels, so neither minimum height applies.
    EXPECT_EQ(r.run.Global("x"), "10,10;10,10;10,5;20,2;5,6,7,8;10,10,100,30");
    // Checks the condition that the expected height differences 5 and 2 rest on: a text at least
    // 15 pixels high.
    EXPECT_GE(std::stoi(r.run.Global("th")), 15);
    // WS_CHILD, WS_VISIBLE and WS_CLIPSIBLINGS make up 0x54000000, and 0x4000 is BS_NOTIFY. The
    // low four bits are zero, which is BS_PUSHBUTTON.
    EXPECT_EQ(textStyle, 0x54004000u);
    // The same bits, but with type 0xB, BS_OWNERDRAW: a button given an image is painted through
    // WM_DRAWITEM instead of by the system.
    EXPECT_EQ(imageStyle, 0x5400400Bu);
}

// Code 31 is expected where a control is made without any window, code 14 where a window exists
// but the arguments do not fit.
TEST(Button, ConstructorErrors)
{
    struct Case {
        const char* script;
        int code;
    } cases[] = {
        {"b = New Button(\"No window\");", 31},
        {"w = New Window(\"E\"); s = New Surface(4, 4); b = New Button(w, s, s, s, s);", 14},
        {"w = New Window(\"E\"); b = New Button(w, \"x\", \"NoSuchPicture\");", 14},
        {"c = New CheckBox(\"No window\");", 31},
        {"w = New Window(\"E\"); r = New RadioButton(w, 0xAAD00003);", 14},
    };
    for (const Case& c : cases) {
        // Each case gets a run of its own, so the window E of one script does not meet that of the
        // next.
        WindowRun r = RunControlScript(c.script);
        EXPECT_EQ(r.run.code, c.code) << c.script;
    }
}

// A is deleted after both buttons have their handlers. The log must then show B's text, which
// proves that the notification still finds the right object once a sibling is gone.
TEST(Button, ClicksReachTheirHandlerAfterAnotherButtonIsDeleted)
{
    // The callback is called repeatedly while the script runs; this keeps the notifications from
    // being sent twice.
    bool clicked = false;
    WindowRun r = RunControlScript(
        WithWait("log = \"\"; done = 0;"
                 "Function Click(b) { log = log + \"click \" + b.GetText() + \";\"; done = 1; }"
                 "Function Dbl(b) { log = log + \"dbl;\"; }"
                 "w = New Window(\"Clicks\", 300, 200);"
                 "a = New Button(w, \"A\"); b = New Button(w, \"B\", 60, 10);"
                 "a.OnClick = Click; b.OnClick = Click; b.OnDblClick = Dbl; Delete a;"),
        [&](int) {
            HWND b = FindControl("Clicks", "Button", "B");
            if (b && !clicked && IsWindowVisible(b)) {
                clicked = true;
                // The double click goes first because its handler leaves done alone. Click sets
                // done and ends the wait, so it has to be the last event.
                SendNotification(b, BN_DBLCLK);
                SendMessageA(b, BM_CLICK, 0, 0);
            }
        });
    EXPECT_EQ(r.run.code, 0) << r.run.message;
    EXPECT_EQ(r.run.Global("log"), "dbl;click B;");
}

// Unlike the test above, this one sends raw mouse messages, so the button control itself has to
// turn them into BN_CLICKED and BN_DBLCLK.
TEST(Button, APressReleaseAndDoubleClickOfTheMouseClickThenDoubleClick)
{
    bool pressed = false;
    WindowRun r = RunControlScript(
        WithWait("log = \"\"; done = 0;"
                 "Function Click(b) { log = log + \"click;\"; }"
                 "Function Dbl(b) { log = log + \"dbl;\"; done = 1; }"
                 "w = New Window(\"Mouse\", 300, 200); b = New Button(w, \"M\", 10, 10, 80, 25);"
                 "b.OnClick = Click; b.OnDblClick = Dbl; z = New StaticText(w, \"Ready\");"),
        [&](int) {
            HWND b = FindControl("Mouse", "Button", "M");
            // The text Ready is created by the script's last statement before the wait, so finding
            // it means that both handlers are already assigned.
            if (pressed || !b || !FindControl("Mouse", "Static", "Ready"))
                return;
            pressed = true;
            // Client coordinates of the button, inside its 80 x 25 pixels. A release outside the
            // button would not count as a click.
            const LPARAM at = MAKELPARAM(20, 10);
            SendMessageA(b, WM_LBUTTONDOWN, MK_LBUTTON, at);
            SendMessageA(b, WM_LBUTTONUP, 0, at);
            // Windows replaces the second press of a double click by WM_LBUTTONDBLCLK, so the
            // sequence is down, up, double click, up. The expected log has one click for the first
            // pair and one dbl for the second, with no further click.
            SendMessageA(b, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
            SendMessageA(b, WM_LBUTTONUP, 0, at);
        });
    EXPECT_EQ(r.run.code, 0) << r.run.message;
    EXPECT_EQ(r.run.Global("log"), "click;dbl;");
}

TEST(Button, ControlColourMessagesColourTheDeviceContext)
{
    // One control and the colour message to send for it. The starting values differ from the
    // expected ones, so a probe that was never filled in fails the checks.
    struct Probe {
        const char* className;
        const char* text;
        UINT message;
        COLORREF textColour = 0xdeadbeef, backColour = 0xdeadbeef;
        int mode = -1;
        LRESULT brush = 0;
    } probes[] = {
        {"Button", "Push", WM_CTLCOLORBTN},
        {"Button", "Check", WM_CTLCOLORSTATIC},
        {"Button", "Radio", WM_CTLCOLORBTN},
        {"Button", "Group", WM_CTLCOLORSTATIC},
        {"Static", "Label", WM_CTLCOLORSTATIC},
    };
    bool sent = false;
    WindowRun r = RunControlScript(
        WithWait("done = 0; w = New Window(\"Colours\", 300, 200);"
                 "c1 = New Button(w, \"Push\"); c2 = New CheckBox(w, \"Check\");"
                 "c3 = New RadioButton(w, \"Radio\"); c4 = New GroupBox(w, \"Group\");"
                 "c5 = New StaticText(w, \"Label\");"
                 "c1.SetColor(0x102030); c1.SetBackColor(0x405060); c2.SetColor(0x102030);"
                 "c2.SetBackColor(0x405060); c3.SetColor(0x102030); c3.SetBackColor(0x405060);"
                 "c4.SetColor(0x102030); c4.SetBackColor(0x405060); c5.SetColor(0x102030);"
                 "c5.SetBackColor(0x405060); z = New StaticText(w, \"Ready\");"),
        [&](int) {
            HWND window = FindScriptWindow("Colours");
            CIWindow* object = window ? WindowObject(window) : nullptr;
            if (sent || !object || !FindWindowExA(window, nullptr, "Static", "Ready"))
                return;
            HDC dc = CreateCompatibleDC(nullptr);
            for (Probe& p : probes) {
                HWND control = FindWindowExA(window, nullptr, p.className, p.text);
                if (!control)
                    return;
            }
            // Set only after all five controls have been found, so an early call leaves the test
            // free to try again later.
            sent = true;
            for (Probe& p : probes) {
                HWND control = FindWindowExA(window, nullptr, p.className, p.text);
                // A fresh device context is already OPAQUE, and the previous probe leaves it so.
                // Switching to TRANSPARENT before each message means that OPAQUE afterwards can
                // only come from the handler.
                SetBkMode(dc, TRANSPARENT);
                // Sent to the parent as a control would do it: the device context in wParam, the
                // control in lParam. The result is the brush for the background.
                p.brush = SendMessageA(window, p.message, reinterpret_cast<WPARAM>(dc),
                                       reinterpret_cast<LPARAM>(control));
                // The attributes are read before the next probe, because all probes share this
                // device context.
                p.textColour = GetTextColor(dc);
                p.backColour = GetBkColor(dc);
                p.mode = GetBkMode(dc);
            }
            DeleteDC(dc);
            SendMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
        });
    EXPECT_EQ(r.run.code, 0) << r.run.message;
    // Stops here if the messages were never sent; the probes would hold only their starting
    // values.
    ASSERT_TRUE(sent);
    for (const Probe& p : probes) {
        // Scripts write colours as 0xRRGGBB while a COLORREF keeps red in the lowest byte. The
        // script's 0x102030 therefore reads back as 0x302010, and the background 0x405060 as
        // 0x605040.
        EXPECT_EQ(p.textColour, 0x302010u) << p.text;
        EXPECT_EQ(p.backColour, 0x605040u) << p.text;
        EXPECT_EQ(p.mode, OPAQUE) << p.text;
        EXPECT_NE(p.brush, 0) << p.text;
    }
}

// A, B and C share a window and a group, D is in another window, and E is in the same window with
// group number 1. Clicking B may clear A but must leave D and E alone.
TEST(CheckButtons, ClicksCheckAndRadioGroupsClearEachOther)
{
    bool clicked = false;
    WindowRun r = RunControlScript(
        WithWait("log = \"\"; done = 0;"
                 "Function Check(c, s) { log = log + c.GetText() + \"=\" + s + \";\"; if (c == k) done = 1; }"
                 "Function Click(c) { log = log + \"click \" + c.GetText() + \";\"; }"
                 "w = New Window(\"Radios\", 300, 300); v = New Window(\"Other\", 200, 100);"
                 "a = New RadioButton(w, \"A\", 10, 10); b = New RadioButton(w, \"B\", 10, 50);"
                 "c = New RadioButton(w, \"C\", 10, 90); d = New RadioButton(v, \"D\");"
                 "e = New RadioButton(w, \"E\", 10, 130); e.SetGroupNumber(1);"
                 "k = New CheckBox(w, \"K\", 150, 10);"
                 "a.SetCheck(); d.SetCheck(); e.SetCheck(); k.SetCheck(1); k.OnCheck = Check; k.SetCheck();"
                 "a.OnCheck = Check; b.OnCheck = Check; c.OnCheck = Check; d.OnCheck = Check;"
                 "e.OnCheck = Check; b.OnClick = Click; k.OnClick = Click;"
                 "z = New StaticText(w, \"Ready\");") +
            "x = a.IsChecked() + \",\" + b.IsChecked() + \",\" + c.IsChecked() + \",\""
            " + d.IsChecked() + \",\" + e.IsChecked() + \",\" + k.IsChecked() + \",\" + e.GetGroupNumber();",
        [&](int) {
            HWND b = FindControl("Radios", "Button", "B");
            HWND k = FindControl("Radios", "Button", "K");
            if (!clicked && b && k && FindControl("Radios", "Static", "Ready")) {
                clicked = true;
                // B is clicked before K because Check sets done when K reports. In the other order
                // the wait could end before B's events were logged.
                SendMessageA(b, BM_CLICK, 0, 0);
                SendMessageA(k, BM_CLICK, 0, 0);
            }
        });
    EXPECT_EQ(r.run.code, 0) << r.run.message;
    // SetCheck without argument on the checked box posted nothing.
    EXPECT_EQ(r.run.Global("log"), "A=0;click B;B=1;click K;K=0;");
    // In order: A cleared, B checked, C never touched, D and E still checked, K unchecked by its
    // click, and E's group number 1.
    EXPECT_EQ(r.run.Global("x"), "0,1,0,1,1,0,1");
}

// A starts checked. B gets a double click and then A a click, after which A must be the checked
// one again and B cleared.
TEST(CheckButtons, ADoubleClickedRadioIsClearedByTheNextClickInItsGroup)
{
    int step = 0;
    WindowRun r = RunControlScript(
        WithWait("done = 0; w = New Window(\"Double\", 300, 200);"
                 "a = New RadioButton(w, \"A\", 10, 10); b = New RadioButton(w, \"B\", 10, 50);"
                 "Function Check(c, s) { if (c == a && s == 1) done = 1; }"
                 "a.SetCheck(); a.OnCheck = Check; z = New StaticText(w, \"Ready\");") +
            "x = a.IsChecked() + \",\" + b.IsChecked();",
        [&](int) {
            HWND a = FindControl("Double", "Button", "A");
            HWND b = FindControl("Double", "Button", "B");
            if (step == 0 && a && b && FindControl("Double", "Static", "Ready")) {
                step = 1;
                SendNotification(b, BN_DBLCLK);
                // Check sets done only when A reports state 1, so the end of the wait depends on
                // this click and not on the notification to B.
                SendMessageA(a, BM_CLICK, 0, 0);
            }
        });
    EXPECT_EQ(r.run.code, 0) << r.run.message;
    EXPECT_EQ(r.run.Global("x"), "1,0");
}

namespace {

// Paint messages of subclassed controls, counted per window.
struct PaintCounter {
    // The key by which CountingProc finds its entry; null while the entry is unused.
    HWND window = nullptr;
    // The procedure the control had before. It has to be kept, since CountingProc passes every
    // message on to it.
    WNDPROC previous = nullptr;
    int paints = 0;
};
// Global because a window procedure receives no pointer of the test's own. The first entry is for
// the shown group box, the second for the hidden one.
PaintCounter g_counters[2];

// Counts WM_PAINT and then forwards it like any other message, so the control still paints and
// validates itself. Without that forwarding, Windows would keep sending WM_PAINT and the count
// would mean nothing.
LRESULT CALLBACK CountingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    for (PaintCounter& c : g_counters)
        if (c.window == hwnd) {
            if (message == WM_PAINT)
                ++c.paints;
            // A value returned by SetWindowLongPtrA may be a special handle instead of a plain
            // function address, so it must be called through CallWindowProcA.
            return CallWindowProcA(c.previous, hwnd, message, wParam, lParam);
        }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

void CountPaints(PaintCounter& counter, HWND window)
{
    // The window is entered before its procedure is replaced. Otherwise CountingProc would not
    // find it and would hand its messages to DefWindowProcA.
    counter.window = window;
    counter.paints = 0;
    counter.previous = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(
        window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(CountingProc)));
}

} // namespace

// The script waits for the click, then moves both group boxes six times, 60 ms apart. The counters
// show which of the two was repainted along the way.
TEST(StaticControls, TheRefreshPassRepaintsVisibleOnesAndClicksReachStaticTexts)
{
    bool hooked = false;
    WindowRun r = RunControlScript(
        WithWait("done = 0; go = 0; log = \"\"; w = New Window(\"Statics\", 300, 200);"
                 "Function Click(t) { log = log + \"click \" + t.GetText() + \";\"; go = 1; }"
                 "Function Dbl(t) { log = log + \"dbl;\"; }"
                 "g = New GroupBox(w, \"Shown\"); h = New GroupBox(w, \"Hid\", w.HIDDEN, 10, 50);"
                 "t = New StaticText(w, \"Label\", 10, 100); t.OnClick = Click; t.OnDblClick = Dbl;"
                 "For (i = 0; i < 500 && !go; i++) { Program.Wait(10); }"
                 "For (j = 0; j < 6; j++) { g.SetPosition(10 + j, 10); h.SetPosition(10 + j, 50); Program.Wait(60); }"
                 "done = 1;"),
        [&](int) {
            HWND g = FindControl("Statics", "Button", "Shown");
            HWND h = FindControl("Statics", "Button", "Hid");
            HWND t = FindControl("Statics", "Static", "Label");
            if (!hooked && g && h && t && IsWindowVisible(g)) {
                hooked = true;
                // The counters go in before any notification, because the click sets go and starts
                // the moves whose repaints are to be counted.
                CountPaints(g_counters[0], g);
                CountPaints(g_counters[1], h);
                SendNotification(t, STN_DBLCLK);
                // Last, since Click sets go. The double click before it only writes to the log.
                SendNotification(t, STN_CLICKED);
            }
        });
    EXPECT_EQ(r.run.code, 0) << r.run.message;
    EXPECT_EQ(r.run.Global("log"), "dbl;click Label;");
    // Windows merges pending paint requests, so six moves need not give six WM_PAINT messages;
    // three are enough to show repeated painting.
    EXPECT_GE(g_counters[0].paints, 3);
    // The hidden box is moved just as often, yet must not receive a single paint.
    EXPECT_EQ(g_counters[1].paints, 0);
}

// Sends WM_DRAWITEM by hand with a memory bitmap as the target, so the pixels of each state can be
// read without depending on the screen.
TEST(Button, AnImageButtonDrawsItsImageForEachState)
{
    struct State {
        const char* name;
        UINT itemState;
        // Probes inside the unshifted image, just right of and below it (the embossed image's
    // highlight corner when disabled).
        COLORREF inside = 0xdeadbeef, beyond = 0xdeadbeef;
    } states[] = {{"normal", 0}, {"pressed", ODS_SELECTED}, {"disabled", ODS_DISABLED}};
    bool drawn = false;
    WindowRun r = RunControlScript(
        WithWait("done = 0; w = New Window(\"Images\", 300, 200);"
                 "s = New Surface(8, 8); s.Clear(0xFF0000);"
                 "b = New Button(w, \"Pic\", 10, 10, 40, 30, s); z = New StaticText(w, \"Ready\");"),
        [&](int) {
            HWND window = FindScriptWindow("Images");
            HWND button = FindControl("Images", "Button", "Pic");
            if (drawn || !button || !FindControl("Images", "Static", "Ready"))
                return;
            drawn = true;
            BITMAPINFO info = {};
            info.bmiHeader.biSize = sizeof info.bmiHeader;
            info.bmiHeader.biWidth = 40;
            // A negative height makes the bitmap top-down, with its first row in memory at the
            // top.
            info.bmiHeader.biHeight = -30;
            info.bmiHeader.biPlanes = 1;
            info.bmiHeader.biBitCount = 32;
            void* bits = nullptr;
            HDC dc = CreateCompatibleDC(nullptr);
            HBITMAP dib = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
            HGDIOBJ old = SelectObject(dc, dib);
            RECT frame = {0, 0, 40, 30};
            // DFCS_ADJUSTRECT shrinks frame to the area inside the button's edge. The positions
            // below are computed from that smaller rectangle, so they follow whatever edge width
            // the system draws.
            DrawFrameControl(dc, &frame, DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_ADJUSTRECT);
            // The face the frame leaves, and the 8 x 8 image centred on it.
            const int x = frame.left + (frame.right - frame.left - 8) / 2;
            // If the frame left 2 to 38 across and 2 to 28 down, x would be 2 + (36 - 8) / 2 = 16
            // and y would be 2 + (26 - 8) / 2 = 11.
            const int y = frame.top + (frame.bottom - frame.top - 8) / 2;
            // The embossed image is one pixel larger, its highlight one pixel down and right.
            const int ex = frame.left + (frame.right - frame.left - 9) / 2;
            // With the same numbers ex is 2 + 27 / 2 = 15 and ey is 2 + 17 / 2 = 10. Integer
            // division can thus start the embossed image one pixel before the plain one, which is
            // why it needs its own origin.
            const int ey = frame.top + (frame.bottom - frame.top - 9) / 2;
            // The three states are drawn over each other in one bitmap, so each one's pixels are
            // read before the next message.
            for (State& s : states) {
                DRAWITEMSTRUCT item = {};
                item.CtlType = ODT_BUTTON;
                item.itemAction = ODA_DRAWENTIRE;
                item.itemState = s.itemState;
                item.hwndItem = button;
                item.hDC = dc;
                item.rcItem = {0, 0, 40, 30};
                SendMessageA(window, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&item));
                // Offset 3 lies within the image whether it covers 0 to 7 or, shifted by one, 1 to
                // 8.
                s.inside = GetPixel(dc, x + 3, y + 3);
                // Offset 8 is the first pixel past an 8 x 8 image and is covered only if the image
                // moves by one. For the disabled state it is the last pixel of the 9 x 9 embossed
                // image.
                s.beyond = s.itemState == ODS_DISABLED ? GetPixel(dc, ex + 8, ey + 8)
                                                       : GetPixel(dc, x + 8, y + 8);
            }
            // The bitmap has to be deselected first; GDI does not delete one that is still
            // selected into a device context.
            SelectObject(dc, old);
            DeleteObject(dib);
            DeleteDC(dc);
            SendMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
        });
    EXPECT_EQ(r.run.code, 0) << r.run.message;
    ASSERT_TRUE(drawn);
    EXPECT_EQ(states[0].inside, RGB(255, 0, 0));
    // Together with the pressed state's probe at the same spot, this shows that the shift belongs
    // to the pressed state alone.
    EXPECT_NE(states[0].beyond, RGB(255, 0, 0));
    EXPECT_EQ(states[1].inside, RGB(255, 0, 0));
    EXPECT_EQ(states[1].beyond, RGB(255, 0, 0)) << "pressed without a pressed image: shifted";
    EXPECT_EQ(states[2].inside, GetSysColor(COLOR_BTNSHADOW)) << "disabled: embossed";
    // The shadow copy covers all but the last row and column of the highlight copy, so the
    // highlight colour is still visible at this corner.
    EXPECT_EQ(states[2].beyond, GetSysColor(COLOR_BTNHIGHLIGHT));
}
