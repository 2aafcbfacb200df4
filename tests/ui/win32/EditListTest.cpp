// Edit, ComboBox and ListBox under Wine: editing members, loading and saving the text, mouse
// buttons through the subclassed procedure (the context menu closed by a timer), list members
// in single and multiple selection, notifications through the filters, and controls that
// outlive their Window.
#include "tests/ui/win32/ControlRun.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

namespace {

// Ends a test script with at most 500 passes of Program.Wait(10), left as soon as a handler sets
// done. A notification that never arrives therefore ends in a failed check instead of an endless
// run. The script must set done to 0 before this point.
const char kWaitDone[] = "For (i = 0; i < 500 && !done; i++) { Program.Wait(10); }";

// The wait is joined on directly, so the script passed in must end with a complete statement, with
// its semicolon or closing brace.
std::string WithWait(const std::string& script) { return script + kWaitDone; }

std::string TempPath(const char* name)
{
    char folder[MAX_PATH] = {};
    // The folder comes back with its trailing backslash, so the name can follow without a
    // separator.
    GetTempPathA(MAX_PATH, folder);
    std::string path = std::string(folder) + name;
    for (char& c : path)
        if (c == '\\')
            c = '/';
    return path;
}

// A timer made without a window gets its id from the system, and that id arrives here as the
// parameter. A timer repeats until it is killed, so one call both closes the menu and stops the
// timer. EndMenu acts on the calling thread's menu, so the timer has to belong to the thread that
// shows it.
VOID CALLBACK CloseMenu(HWND, UINT, UINT_PTR id, DWORD)
{
    EndMenu();
    KillTimer(nullptr, id);
}

} // namespace

TEST(Edit, EditingMembers)
{
    const std::string file = TempPath("edit-one.txt");
    const std::string lines = TempPath("edit-two.txt");
    std::ofstream(lines, std::ios::binary) << "ab\r\ncde";
    WindowRun r = RunControlScript(
        "w = New Window(\"Edits\", 300, 200);"
        "e = New Edit(w, \"hello\"); e.SetSelection(1, 3); sel = e.GetSelection();"
        "e.SetSelection(5, 5); e.InsertText(\" you\"); a = e.GetText(); e.Undo(); b = e.GetText();"
        "e.SetText(\"  42ab\"); n = e.GetInt(); e.SetText(\"3.5x\"); f = e.GetFloat();"
        "e.SetText(\"zz\"); z = e.GetInt();"
        "m = New Edit(w, Edit.MULTILINE, 10, 50, 100, 60); m.LoadText(\"" + lines + "\");"
        "l1 = m.GetLineContent(1); l5 = m.GetLineContent(5); lc = m.GetLineCount(); ll = m.GetLineLength(1);"
        "e.SetText(\"Q\"); s1 = e.SaveText(\"" + file + "\"); e.SetText(\"\");"
        "s2 = e.LoadText(\"" + file + "\"); t = e.GetText();"
        "e.SetMaxSize(7); mx = e.GetMaxSize();");
    EXPECT_EQ(r.run.code, 0) << r.run.message;
    // The end of a selection is exclusive: 1 to 3 covers the characters at 1 and 2 of "hello".
    EXPECT_EQ(r.run.Global("sel"), "el");
    // SetSelection(5, 5) is an empty selection behind the last character, so the insertion appends
    // and replaces nothing.
    EXPECT_EQ(r.run.Global("a"), "hello you");
    EXPECT_EQ(r.run.Global("b"), "hello");
    // Leading blanks are skipped and reading stops at the first character that does not fit: "
    // 42ab" gives 42 and "3.5x" gives 3.5. Text without a number, "zz", gives 0 and no error.
    EXPECT_EQ(r.run.Global("n"), "42");
    EXPECT_EQ(r.run.Global("f"), "3.5");
    EXPECT_EQ(r.run.Global("z"), "0");
    EXPECT_EQ(r.run.Global("l1"), "cde");
    EXPECT_EQ(r.run.Global("l5"), "") << "a line past the last";
    EXPECT_EQ(r.run.Global("lc"), "2");
    EXPECT_EQ(r.run.Global("ll"), "3");
    EXPECT_EQ(r.run.Global("s1"), "1");
    EXPECT_EQ(r.run.Global("s2"), "1");
    // The edit was emptied between SaveText and LoadText, so this "Q" can only have come from the
    // file.
    EXPECT_EQ(r.run.Global("t"), "Q");
    EXPECT_EQ(r.run.Global("mx"), "7");
    std::ifstream saved(file, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string bytes((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes, "Q") << "one character is one byte";
}

TEST(Edit, MemberErrors)
{
    // The last row is the counterpart that must run: INSERT_CANUNDO is accepted where 5 and "y"
    // end in code 14, and two tab stops are accepted where none ends in code 21.
    struct Case {
        const char* script;
        int code;
    } cases[] = {
        {"w = New Window(\"E\"); e = New Edit(w); e.InsertText(\"x\", 5);", 14},
        {"w = New Window(\"E\"); e = New Edit(w); e.InsertText(\"x\", \"y\");", 14},
        {"w = New Window(\"E\"); e = New Edit(w); e.SetTabStops();", 21},
        {"w = New Window(\"E\"); e = New Edit(w); e.InsertText(\"x\", e.INSERT_CANUNDO); e.SetTabStops(32, 64);", 0},
    };
    for (const Case& c : cases) {
        WindowRun r = RunControlScript(c.script);
        EXPECT_EQ(r.run.code, c.code) << c.script;
    }
}

TEST(Edit, MouseButtonsAndNotificationsBecomeEvents)
{
    // The callback runs on many passes; this flag lets the messages go out once.
    bool sent = false;
    WindowRun r = RunControlScript(
        WithWait("done = 0; log = \"\"; w = New Window(\"EditMouse\", 300, 200);"
                 "Function Down(e, x, y, b) { log = log + \"down \" + x + \" \" + y + \" \" + (b == e.RIGHTBUTTON) + \";\"; }"
                 "Function Up(e, x, y, b) { log = log + \"up \" + (b == e.RIGHTBUTTON) + \";\"; }"
                 "Function Changed(e) { log = log + \"changed;\"; done = 1; }"
                 "e = New Edit(w, \"text\"); e.OnMouseDown = Down; e.OnMouseUp = Up;"
                 "e.OnTextChanged = Changed; z = New StaticText(w, \"Ready\");"),
        [&](int) {
            HWND edit = FindControl("EditMouse", "Edit", nullptr);
            // The script creates "Ready" last, after the handlers are attached, so finding it
            // means that the events have somewhere to go.
            if (sent || !edit || !FindControl("EditMouse", "Static", "Ready"))
                return;
            // Set before the sends, so that a pass entered while they are being handled would not
            // send them again.
            sent = true;
            // The right click opens the edit's context menu, closed by a timer of this thread.
            SetTimer(nullptr, 0, 300, CloseMenu);
            SendMessageA(edit, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(7, 5));
            // This send returns only when the context menu has closed, so the timer must already
            // be running at this point.
            SendMessageA(edit, WM_RBUTTONUP, 0, MAKELPARAM(7, 5));
            // Goes last because its handler sets done, which ends the script's wait.
            SendNotification(edit, EN_CHANGE);
        });
    EXPECT_EQ(r.run.code, 0) << r.run.message;
    EXPECT_TRUE(sent);
    // The handler gets the 7 and 5 packed into the message's lParam. The 1 that follows is the
    // result of comparing the button with RIGHTBUTTON.
    EXPECT_EQ(r.run.Global("log"), "down 7 5 1;up 1;changed;");
}

TEST(ComboBox, ItemMembers)
{
    WindowRun r = RunControlScript(
        "w = New Window(\"Combos\", 300, 200);"
        "c = New ComboBox(w, ComboBox.DROPDOWNLIST, 10, 10, 100, 120);"
        "a = c.AddItem(); c.AddItem(\"one\"); c.InsertItem(\"end\"); c.InsertItem(\"top\", 0);"
        "c.InsertItem(1, \"second\"); x = c.GetTextAt(0) + \",\" + c.GetTextAt(1) + \",\" + c.GetTextAt(2)"
        " + \",\" + c.GetTextAt(3) + \",[\" + c.GetTextAt(9) + \"],\" + c.GetItemCount() + \",\" + a;"
        "c.SetItemData(2, 77); d = c.GetItemData(2); f = c.FindString(\"sec\") + \",\" + c.FindStringExact(\"end\");"
        "c.SelectItem(2); s = c.GetSelectedItem(); g = c.GetTextLengthAt(1) + \",\" + c.GetTextLengthAt(9);");
    EXPECT_EQ(r.run.code, 0) << r.run.message;
    // The list grows as "one"; "one,end"; "top,one,end"; "top,second,one,end". InsertItem without
    // an index appends, and it takes the text and index in either order. AddItem without a text
    // adds nothing and returns -1, and index 9 reads as an empty text.
    EXPECT_EQ(r.run.Global("x"), "top,second,one,end,[],4,-1");
    EXPECT_EQ(r.run.Global("d"), "77");
    // FindString matches the start of an item, so "sec" finds "second" at 1; FindStringExact needs
    // the whole text and finds "end" at 3.
    EXPECT_EQ(r.run.Global("f"), "1,3");
    EXPECT_EQ(r.run.Global("s"), "2");
    // "second" has 6 characters; an index past the last item gives -1, which sets it apart from an
    // empty item.
    EXPECT_EQ(r.run.Global("g"), "6,-1");
}

namespace {

// The CB_SETITEMHEIGHT messages a subclassed combo box receives.
WNDPROC g_comboProc = nullptr;
// Kept outside the test because a plain window procedure cannot capture the test's locals. Each
// pair is the message's wParam, then its lParam.
std::vector<std::pair<WPARAM, LPARAM>> g_heights;

// Only records and passes every message on unchanged, so the combo box behaves as before.
// CallWindowProcA is needed because the stored value may be a handle and not a plain function
// address.
LRESULT CALLBACK RecordingComboProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == CB_SETITEMHEIGHT)
        g_heights.emplace_back(wParam, lParam);
    return CallWindowProcA(g_comboProc, hwnd, message, wParam, lParam);
}

} // namespace

// The heights are set in the OnDblClick handler and not in the script's main run. That way the
// recording procedure is in place before the first CB_SETITEMHEIGHT is sent.
TEST(ComboBox, OmittedHeightsAreTenAndFifteen)
{
    bool hooked = false;
    WindowRun r = RunControlScript(
        WithWait("done = 0; w = New Window(\"Heights\", 300, 200); c = New ComboBox(w);"
                 "Function Go(x) { c.SetItemHeight(); c.SetEditHeight(); done = 1; }"
                 "c.OnDblClick = Go; z = New StaticText(w, \"Ready\");"),
        [&](int) {
            HWND combo = FindControl("Heights", "ComboBox", nullptr);
            if (hooked || !combo || !FindControl("Heights", "Static", "Ready"))
                return;
            hooked = true;
            // The call returns the procedure it replaces, which RecordingComboProc needs for each
            // message it forwards.
            g_comboProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(
                combo, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(RecordingComboProc)));
            // The double click serves only as the signal that starts Go.
            SendNotification(combo, CBN_DBLCLK);
        });
    EXPECT_EQ(r.run.code, 0) << r.run.message;
    // An assertion, not an expectation: the lines below index the vector.
    ASSERT_EQ(g_heights.size(), 2u);
    EXPECT_EQ(g_heights[0].first, 0u);
    EXPECT_EQ(g_heights[0].second, 10);
    // CB_SETITEMHEIGHT takes -1 for the selection field and not for a list item, so this entry is
    // from SetEditHeight.
    EXPECT_EQ(g_heights[1].first, static_cast<WPARAM>(-1));
    EXPECT_EQ(g_heights[1].second, 15);
}

TEST(ListBox, SelectionInSingleAndMultipleLists)
{
    WindowRun r = RunControlScript(
        "log = \"\"; Function Sel(l) { log = log + \"sel \" + l.GetSelectedItem() + \";\"; }"
        "w = New Window(\"Lists\", 300, 300);"
        "s = New ListBox(w, 10, 10, 100, 100); m = New ListBox(w, ListBox.MULTIPLESEL, 120, 10, 100, 100);"
        "For (i = 0; i < 7; i++) { s.AddItem(\"item \" + i); m.AddItem(\"item \" + i); }"
        "s.OnSelChanged = Sel; m.OnSelChanged = Sel; s.SelectItem(2); m.SelectItem(2);"
        "a = s.GetSelectedCount() + \",\" + s.IsItemSelected(2) + \",\" + s.IsItemSelected(3) + \",\" + m.IsItemSelected(2);"
        "m.SelectItem(2, 0); m.SelectRange(5, 2); b = m.GetSelectedCount(); items = m.GetSelectedItems();"
        "c = items[0] + \",\" + items[1] + \",\" + items[2] + \",\" + items[3];"
        "t = s.GetTextAt(4) + \",\" + s.GetTextLength(4) + \",\" + s.FindStringExact(\"item 6\");"
        "s.SetItemHeight(); ih = s.GetItemHeight(); rh = s.GetItemRectHeight(1) + \",\" + s.GetItemRectTop(1);"
        "outside = s.GetItemAtXY(500, 500); inside = s.GetItemAtXY(5, 15);"
        "For (i = 0; i < 20; i++) Program.Wait(10);");
    EXPECT_EQ(r.run.code, 0) << r.run.message;
    EXPECT_EQ(r.run.Global("log"), "sel 2;") << "only the single-selection list reports";
    // One item is selected in s; item 2 is selected there and item 3 is not. The final 1 is item 2
    // of the multiple-selection list.
    EXPECT_EQ(r.run.Global("a"), "1,1,0,1");
    // SelectItem(2, 0) takes the selection of item 2 back. SelectRange(5, 2) then works with its
    // ends reversed and covers both: 2, 3, 4 and 5.
    EXPECT_EQ(r.run.Global("b"), "4");
    EXPECT_EQ(r.run.Global("c"), "2,3,4,5");
    EXPECT_EQ(r.run.Global("t"), "item 4,6,6");
    EXPECT_EQ(r.run.Global("ih"), "10");
    // With items 10 high, item 1 begins at 10. The point (5, 15) used for inside therefore falls
    // in item 1, while (500, 500) is in no item and gives -1.
    EXPECT_EQ(r.run.Global("rh"), "10,10");
    EXPECT_EQ(r.run.Global("outside"), "-1");
    EXPECT_EQ(r.run.Global("inside"), "1");
}

// The wait lets the notifications be handled while the Window is alive. Then the script deletes
// the Window first, calls members of the two controls, and deletes them last.
TEST(ListBox, NotificationsAndControlsThatOutliveTheirWindow)
{
    bool sent = false;
    WindowRun r = RunControlScript(
        WithWait("done = 0; log = \"\"; w = New Window(\"Outlive\", 300, 200);"
                 "Function Sel(x) { log = log + \"sel;\"; }"
                 "Function Dbl(x) { log = log + \"dbl;\"; done = 1; }"
                 "l = New ListBox(w, \"L\"); c = New ComboBox(w); l.AddItem(\"a\"); c.AddItem(\"a\");"
                 "l.OnSelChanged = Sel; c.OnSelChanged = Sel; l.OnDblClick = Dbl;"
                 "z = New StaticText(w, \"Ready\");") +
            "Delete w; x = l.GetItemCount() + \",\" + l.GetTextAt(0) + \",\" + l.AddItem(\"b\") + \",\""
            " + c.GetItemCount() + \",\" + c.GetTextAt(0) + \",\" + c.GetSelectedItem() + \",\" + l.GetText();"
            "Delete l; Delete c; y = \"went on\";",
        [&](int) {
            HWND list = FindControl("Outlive", "ListBox", "L");
            HWND combo = FindControl("Outlive", "ComboBox", nullptr);
            if (sent || !list || !combo || !FindControl("Outlive", "Static", "Ready"))
                return;
            sent = true;
            SendNotification(list, LBN_SELCHANGE);
            SendNotification(list, LBN_SELCANCEL);
            SendNotification(combo, CBN_SELCHANGE);
            // Sent last, since Dbl sets done and the script then goes on to delete the Window.
            SendNotification(list, LBN_DBLCLK);
        });
    EXPECT_EQ(r.run.code, 0) << r.run.message;
    // Three selection notifications leave two sel entries, so one of them is dropped before it
    // reaches a handler.
    EXPECT_EQ(r.run.Global("log"), "sel;sel;dbl;");
    // Without their Window the controls answer 0 or an empty text and raise no error. AddItem and
    // GetSelectedItem also give 0 here, not -1.
    EXPECT_EQ(r.run.Global("x"), "0,,0,0,,0,");
    // Assigned after both deletions, so it shows that the script ran to its end.
    EXPECT_EQ(r.run.Global("y"), "went on");
}
