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

// The menu bar's first menu by its mnemonic. The first key after the window took the
// foreground may still go nowhere: it is sent again once.
bool OpenFileMenu()
{
    for (int i = 0; i < 2; ++i) {
        Xdotool("key alt+f");
        if (WaitForPopupMenu(true))
            return true;
    }
    return false;
}

// Waits up to 10 s for an edit field of the window of that title to hold the text: xdotool
// may still be typing when its process has ended for Wine.
bool WaitForTypedText(const char* title, const std::string& text)
{
    struct Search {
        const std::string* text;
        bool found;
    };
    for (int i = 0; i < 200; ++i) {
        Search search = {&text, false};
        EnumChildWindows(
            FindWindowA(nullptr, title),
            [](HWND child, LPARAM context) -> BOOL {
                auto* s = reinterpret_cast<Search*>(context);
                char name[16] = {}, held[MAX_PATH] = {};
                GetClassNameA(child, name, sizeof name);
                // WM_GETTEXT itself: GetWindowText answers another process's caption only.
                SendMessageA(child, WM_GETTEXT, sizeof held, reinterpret_cast<LPARAM>(held));
                s->found = lstrcmpiA(name, "Edit") == 0 && *s->text == held;
                return !s->found;
            },
            reinterpret_cast<LPARAM>(&search));
        if (search.found)
            return true;
        Sleep(50);
    }
    return false;
}

std::string ForegroundTitle()
{
    char text[256] = {};
    GetWindowTextA(GetForegroundWindow(), text, sizeof text);
    return std::string("the foreground is '") + text + "'";
}

} // namespace

// Each key goes out once its window has the foreground: keys sent while a box or dialog is
// still coming up reach the window before it.
TEST(MenuEndToEnd, BarSubmenuAndPopupCommandsReachTheirHandlers)
{
    SetEnvironmentVariableA("PLAYER_ERROR_BOX", "stderr");
    const std::string folder = MakeTestFolder("packed_menus_");
    const std::string scriptFolder = ScriptPath(folder);
    const std::string chosen = folder + "\\chosen.txt";
    // Left by a run that failed in a process of the same id.
    for (const char* name : {"ready.txt", "result.txt"})
        DeleteFileA((folder + "\\" + name).c_str());
    HANDLE file = CreateFileA(chosen.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    CloseHandle(file);
    const Pack::AppModel app = PackedApplication(Script(scriptFolder).c_str());
    const char* exe = "menus.exe";
    Pack::WritePackedExecutable(WindowsPath(PLAYER_EXE), Pack::WriteContainer(app), Pack::Locator::Trailer, exe);
    RunningPlayer player(exe);
    ASSERT_TRUE(player.Started());
    if (!WaitForFile(folder + "\\ready.txt"))
        FAIL() << "the application never became ready: " << player.Finish();
    // The script may still be writing it.
    Sleep(200);
    int x = 0, y = 0;
    unsigned firstId = 0;
    std::sscanf(ReadText(folder + "\\ready.txt").c_str(), "%d %d %u", &x, &y, &firstId);
    Xdotool("mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1");
    ASSERT_TRUE(WaitForForeground("MenuApp"));
    // Without a window manager the X keyboard focus does not follow the activation.
    Xdotool("search --sync --name \"^MenuApp$\" windowfocus --sync");
    // The submenu's item by its mnemonics, then the first item, which asks and opens a file.
    ASSERT_TRUE(OpenFileMenu());
    Xdotool("key h d");
    ASSERT_TRUE(WaitForPopupMenu(false));
    ASSERT_TRUE(OpenFileMenu());
    Xdotool("key o");
    ASSERT_TRUE(WaitForForeground("Question")) << ForegroundTitle();
    Xdotool("key Return");
    ASSERT_TRUE(WaitForForeground("Choisir")) << ForegroundTitle();
    Xdotool("type \"" + chosen + "\"");
    ASSERT_TRUE(WaitForTypedText("Choisir", chosen)) << "the dialog's file name stayed short of " << chosen;
    Xdotool("key Return");
    ASSERT_TRUE(WaitForForeground("MenuApp")) << ForegroundTitle();
    Xdotool("mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 3");
    ASSERT_TRUE(WaitForPopupMenu(true));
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
