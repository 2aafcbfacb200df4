// End to end: a packed application with every standard control in one window, driven by X
// pointer and key events from xdotool in the player; the script reports each control's events
// into a file when its last button is clicked.
#include "tests/app/PackedPlayer.h"
#include "tests/app/WindowsPath.h"
#include "tools/pack/ContainerWriter.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Every control writes its screen centre (its name, x, y) to places.txt; the handlers keep
// what they saw, and the Done button writes it all to result.txt and ends the program.
std::string Script(const std::string& folder)
{
    // Handlers only update globals; Done turns them into result.txt. The start values (-1, empty,
    // 0) differ from the expected ones, so an event that never came shows up in the report. The
    // script waits about 200 ms before it asks for screen positions, and writes ready.txt only
    // after places.txt is closed. The last loop, 3000 waits of 10 ms, ends the program by itself
    // if Done is never clicked.
    return "Dir = '" + folder + "';\n"
           "w = New Window('Controls', 420, 320, 10, 10);\n"
           "b = New Button(w, 'Push', 10, 10, 80, 25);\n"
           "c = New CheckBox(w, 'Check', 100, 10, 80, 25);\n"
           "r1 = New RadioButton(w, 'One', 190, 10, 80, 25); r2 = New RadioButton(w, 'Two', 280, 10, 80, 25);\n"
           "e = New Edit(w, '', Window.TABSTOP, 10, 50, 150, 25);\n"
           "l = New ListBox(w, Window.TABSTOP, 180, 50, 120, 80);\n"
           "l.AddItem('first'); l.AddItem('second'); l.AddItem('third');\n"
           "k = New ComboBox(w, ComboBox.DROPDOWNLIST, 10, 150, 150, 120);\n"
           "k.AddItem('red'); k.AddItem('green'); k.AddItem('blue'); k.SelectItem(0);\n"
           "m = New Edit(w, '', Edit.MULTILINE, 180, 140, 120, 50);\n"
           "s = New Slider(w, 10, 200, 300, 30); s.SetRange(0, 100);\n"
           "d = New Button(w, 'Done', 320, 270, 80, 25);\n"
           "clicks = 0; checked = -1; radio = ''; changed = 0; listSel = -1; comboSel = -1;"
           " slid = -1; focus = 0; etab = 0; mtab = 0; mfocus = 0;\n"
           "Function GotClicked(x) { clicks = clicks + 1; }\n"
           "Function GotChecked(x, v) { checked = v; }\n"
           "Function GotRadio(x, v) { If (v == 1) radio = x.GetText(); }\n"
           "Function GotChanged(x) { changed = changed + 1; }\n"
           "Function GotListSel(x) { listSel = x.GetSelectedItem(); }\n"
           "Function GotListFocus(x) { focus = focus + 1; }\n"
           "Function GotComboSel(x) { comboSel = x.GetSelectedItem(); }\n"
           "Function GotSlid(x, p, code) { slid = p; }\n"
           "Function GotEKey(x, key, flags, ch) { If (key == 9) etab = etab + 1; }\n"
           "Function GotMKey(x, key, flags, ch) { If (key == 9) { mtab = mtab + 1; mfocus = x.HasFocus(); } }\n"
           "Function Done(x) {\n"
           "  o = New File(); o.Create(Dir + '/result.txt');\n"
           "  o.WriteLn('clicks ' + clicks); o.WriteLn('checked ' + checked); o.WriteLn('radio ' + radio);\n"
           "  o.WriteLn('text ' + e.GetText()); o.WriteLn('changed ' + (changed > 0));\n"
           "  o.WriteLn('list ' + listSel); o.WriteLn('combo ' + comboSel);\n"
           "  o.WriteLn('slid ' + (slid > 0)); o.WriteLn('focus ' + (focus > 0));\n"
           "  o.WriteLn('tabs ' + etab + ' ' + (mtab > 0) + ' ' + mfocus); o.Close();\n"
           "  Program.End();\n"
           "}\n"
           "b.OnClick = GotClicked; c.OnCheck = GotChecked; r1.OnCheck = GotRadio; r2.OnCheck = GotRadio;\n"
           "e.OnTextChanged = GotChanged; l.OnSelChanged = GotListSel; l.OnSetFocus = GotListFocus;\n"
           "k.OnSelChanged = GotComboSel; s.OnScroll = GotSlid; d.OnClick = Done;\n"
           "e.OnKeyDown = GotEKey; m.OnKeyDown = GotMKey;\n"
           "For (n = 0; n < 20; n++) { Program.Wait(10); }\n"
           "p = New File(); p.Create(Dir + '/places.txt');\n"
           "Function Place(name, x, cx, cy) { p.WriteLn(name + ' ' + x.GetXScreen(cx) + ' ' + x.GetYScreen(cy)); }\n"
           "Place('button', b, 40, 12); Place('check', c, 10, 12); Place('two', r2, 10, 12);\n"
           "Place('edit', e, 20, 12); Place('second', l, 20, 24); Place('combo', k, 20, 10);\n"
           "Place('thumb', s, 12, 15); Place('done', d, 40, 12); Place('multi', m, 20, 20);\n"
           "p.Close(); r = New File(); r.Create(Dir + '/ready.txt'); r.WriteLn('ready'); r.Close();\n"
           "For (n = 0; n < 3000; n++) { Program.Wait(10); }\n"
           "Program.End();\n";
}

} // namespace

// The test learns the control positions from places.txt, sends real pointer and key input there in
// a fixed order, and compares the report that Done writes as one text. The order matters: each
// click also moves the focus, which decides where the next keys go.
TEST(ControlsEndToEnd, EveryControlReceivesItsEvents)
{
    SetEnvironmentVariableA("PLAYER_ERROR_BOX", "stderr");
    const std::string folder = MakeTestFolder("packed_controls_");
    const std::string scriptFolder = ScriptPath(folder);
    const Pack::AppModel app = PackedApplication(Script(scriptFolder).c_str());
    const std::vector<uint8_t> container = Pack::WriteContainer(app);
    const char* exe = "controls.exe";
    // The name has no folder, so the executable lands in the working directory and is deleted
    // apart from the test folder at the end.
    Pack::WritePackedExecutable(WindowsPath(PLAYER_EXE), container, Pack::Locator::Trailer, exe);
    RunningPlayer player(exe);
    ASSERT_TRUE(player.Started());
    // ready.txt appears after places.txt is closed, so the places read next are complete.
    if (!WaitForFile(folder + "\\ready.txt"))
        FAIL() << "the application never became ready: " << player.Finish();
    std::map<std::string, std::pair<int, int>> at;
    std::istringstream places(ReadText(folder + "\\places.txt"));
    std::string name;
    int x = 0, y = 0;
    // Place writes a name without spaces and two numbers per line, so plain extraction takes one
    // control per round and stops at the end of the text.
    while (places >> name >> x >> y)
        at[name] = {x, y};
    // The script calls Place nine times. This must hold before any click, because at[...] on a
    // missing name would insert (0, 0) and click the screen's corner.
    ASSERT_EQ(at.size(), 9u);
    auto click = [&](const char* control) {
        Xdotool("mousemove " + std::to_string(at[control].first) + " " +
                std::to_string(at[control].second) + " click 1");
    };
    click("button");
    click("check");
    click("two");
    // The click gives the edit the focus that the typed letters need.
    click("edit");
    Xdotool("type abc");
    // The second item has index 1, which GotListSel stores; the click also gives the list box the
    // focus that GotListFocus counts.
    click("second");
    // The list box took the focus with the click before, so the edit needs it back for the Tab key
    // to start from there.
    click("edit");
    // TAB from the edit moves the focus to the list box, the next TABSTOP control.
    Xdotool("key Tab");
    // The click opens the drop-down list and Escape closes it; Down then moves the selection from
    // item 0, chosen by the script, to item 1.
    click("combo");
    Xdotool("key Escape");
    Xdotool("key Down");
    // A multi-line edit without TABSTOP keeps the TAB key and sees it.
    click("multi");
    Xdotool("key Tab");
    // Pressing, moving and releasing are separate steps, since a drag needs the button held during
    // the move. The travel in slider units depends on the control's geometry, so the script
    // reports only whether the position rose above 0.
    Xdotool("mousemove " + std::to_string(at["thumb"].first) + " " +
            std::to_string(at["thumb"].second) + " mousedown 1");
    Xdotool("mousemove_relative -- 120 0");
    Xdotool("mouseup 1");
    click("done");
    // Finish comes before the report is read: Done closes result.txt before it calls Program.End.
    EXPECT_EQ(player.Finish(), "");
    EXPECT_EQ(player.ExitCode(), 0u);
    std::string result = ReadText(folder + "\\result.txt");
    std::string clean;
    for (char c : result)
        if (c != '\r')
            clean += c;
    // Comparisons in the script print as 1, so "changed 1", "slid 1" and "focus 1" mean at least
    // one event, not a count. The tabs line holds three values: the TABSTOP edit saw no TAB key
    // (0), the multi-line edit saw one (1) and still had the focus in its handler (1).
    EXPECT_EQ(clean, "clicks 1\nchecked 1\nradio Two\ntext abc\nchanged 1\nlist 1\ncombo 1\n"
                     "slid 1\nfocus 1\ntabs 0 1 1\n");
    // RemoveDirectoryA removes only an empty folder, so the files go first.
    DeleteFileA(exe);
    DeleteFileA((folder + "\\ready.txt").c_str());
    DeleteFileA((folder + "\\places.txt").c_str());
    DeleteFileA((folder + "\\result.txt").c_str());
    RemoveDirectoryA(folder.c_str());
}
