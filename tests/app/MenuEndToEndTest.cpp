// End to end: a packed application with a menu bar, a submenu and a popup menu, driven by X
// keys and pointer clicks from xdotool in the player. A menu command opens a question box and
// a file dialog, answered with keys and a typed name; the script writes what it received.
#include "tests/app/PackedPlayer.h"
#include "tests/app/WindowsPath.h"
#include "tools/pack/ContainerWriter.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <string>

namespace {

std::string Script(const std::string& folder)
{
    return "Dir = '" + folder + "';\n"
           "w = New Window('MenuApp', 400, 300, 10, 10);\n"
           "bar = New Menu(w); f = New Menu(); o = f.InsertItem('&Ouvrir');"
           " g = New Menu(); d = g.InsertItem('&Dernier'); f.InsertItem(g, '&Historique');"
           " bar.InsertItem(f, '&Fichier');\n"
           "p = New Menu(); p1 = p.InsertItem('&Un'); p2 = p.InsertItem('&Deux');\n"
           "b = New MessageBox(); s = New Selector(); got = ''; finished = 0;\n"
           "Function Chosen(mm, i, id) {\n"
           "  got = got + 'bar ' + (mm == f) + (mm == g) + ' ' + i + ' ' + (id == o) + (id == d) + ';';\n"
           "  If (id == o) {\n"
           "    got = got + 'box ' + b.YesNoBox('Continuer ?', 'Question') + ';';\n"
           "    got = got + 'file ' + s.OpenFileDialog(w, 'Choisir') + ' ' + s.GetOneFile() + ';';\n"
           "  }\n"
           "}\n"
           "Function Popped(mm, i, id) { got = got + 'popup ' + i + ' ' + (id == p2) + ';'; finished = 1; }\n"
           "Function Down(win, cx, cy, k) { If (k == win.RIGHTBUTTON) p.OpenPopupMenu(); }\n"
           "bar.OnSelectItem = Chosen; p.OnSelectItem = Popped; w.OnMouseDown = Down;\n"
           "For (n = 0; n < 20; n++) { Program.Wait(10); }\n"
           "r = New File(); r.Create(Dir + '/ready.txt');"
           " r.WriteLn(w.GetXScreen(200) + ' ' + w.GetYScreen(150) + ' ' + o); r.Close();\n"
           "For (n = 0; n < 3000 && !finished; n++) { Program.Wait(10); }\n"
           "e = New File(); e.Create(Dir + '/result.txt'); e.WriteLn(got); e.Close();\n"
           "Program.End();\n";
}

} // namespace

// Disabled: a typed file name loses its extension in the save dialog and some runs do not end.
TEST(MenuEndToEnd, DISABLED_BarSubmenuAndPopupCommandsReachTheirHandlers)
{
    SetEnvironmentVariableA("PLAYER_ERROR_BOX", "stderr");
    const std::string folder = MakeTestFolder("packed_menus_");
    const std::string scriptFolder = ScriptPath(folder);
    const std::string chosen = folder + "\\chosen.txt";
    HANDLE file = CreateFileA(chosen.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    CloseHandle(file);
    const Pack::AppModel app = PackedApplication(Script(scriptFolder).c_str());
    const char* exe = "menus.exe";
    Pack::WriteFileBytes(exe, Pack::PackExecutable(Pack::ReadFileBytes(WindowsPath(PLAYER_EXE)),
                                                   Pack::WriteContainer(app),
                                                   Pack::Locator::Trailer));
    RunningPlayer player(exe);
    ASSERT_TRUE(player.Started());
    if (!WaitForFile(folder + "\\ready.txt"))
        FAIL() << "the application never became ready: " << player.Finish();
    int x = 0, y = 0;
    unsigned firstId = 0;
    std::sscanf(ReadText(folder + "\\ready.txt").c_str(), "%d %d %u", &x, &y, &firstId);
    Xdotool("search --sync --name MenuApp windowactivate --sync");
    Xdotool("mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1");
    // The submenu's item by its mnemonics, then the first item, which asks and opens a file.
    Xdotool("key alt+f");
    Xdotool("key h d");
    Xdotool("key alt+f");
    Xdotool("key o");
    Xdotool("search --sync --name Question");
    Xdotool("key Return");
    Xdotool("search --sync --name Choisir");
    Xdotool("type \"" + chosen + "\"");
    Xdotool("key Return");
    Xdotool("mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 3");
    Xdotool("key d");
    EXPECT_EQ(player.Finish(), "");
    EXPECT_EQ(player.ExitCode(), 0u);
    std::string clean;
    for (char c : ReadText(folder + "\\result.txt"))
        if (c != '\r' && c != '\n')
            clean += c;
    // The first command id of the program.
    EXPECT_EQ(firstId, 9001u);
    EXPECT_EQ(clean, "bar 01 0 01;bar 10 0 10;box 6;file 1 " + chosen + ";popup 1 1;");
    DeleteFileA(exe);
    for (const char* name : {"ready.txt", "result.txt", "chosen.txt"})
        DeleteFileA((folder + "\\" + name).c_str());
    RemoveDirectoryA(folder.c_str());
}
