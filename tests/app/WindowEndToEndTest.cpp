// End to end: a packed application opens a Window with a background colour, writes red bold
// marked-up text and logs the arguments of its OnMouseDown, OnKeyDown and OnClose handlers.
// The test reads the screen's pixels, clicks and types with xdotool (keys by X keycode),
// closes the window with Alt+F4 and checks the log and that closing the last window ended the
// program with code 0, in both players.
#include "tests/app/PackedPlayer.h"
#include "tests/app/WindowsPath.h"
#include "tools/pack/ContainerWriter.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <string>

namespace {

constexpr uint32_t kBackground = 0x0000F8;

std::string Script(const std::string& folder)
{
    return "D = '" + folder + "';\n"
           "w = New Window('Window end to end', 320, 200, 40, 50, 0x0000F8);\n"
           "w.Write('<font color=#FF0000><b>WWWW</b></font>');\n"
           "got = '';\n"
           "Function Note(t) { got = got + t + ';'; o = New File(); o.Create(D + '/events.txt'); o.WriteLn(got); o.Close(); }\n"
           "Function Down(win, x, y, b) { Note('down ' + x + ' ' + y + ' ' + (b == win.LEFTBUTTON)); }\n"
           "Function Typed(win, k, f, c) { Note('key ' + k + ' ' + f + ' [' + c + ']'); }\n"
           "Function Closing(win) { Note('close'); }\n"
           "w.OnMouseDown = Down; w.OnKeyDown = Typed; w.OnClose = Closing;\n"
           "r = New File(); r.Create(D + '/ready.txt'); r.WriteLn(w.GetXScreen(0) + ' ' + w.GetYScreen(0)); r.Close();\n"
           "For (n = 0; n < 3000; n++) { Program.Wait(10); }\n"
           "Note('never closed');\n";
}

uint32_t ScreenColor(HDC screen, int x, int y)
{
    const COLORREF c = GetPixel(screen, x, y);
    return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
}

// The log as far as it is written: empty while the player has it open.
std::string Log(const std::string& path)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return "";
    char buffer[4096];
    DWORD read = 0;
    const BOOL done = ReadFile(file, buffer, sizeof buffer, &read, nullptr);
    CloseHandle(file);
    return done ? std::string(buffer, read) : "";
}

// Waits up to 10 s for an entry of the log; the handlers run between the script's waits.
bool WaitForEntry(const std::string& path, const std::string& entry)
{
    for (int i = 0; i < 200; ++i) {
        const std::string log = Log(path);
        if (log.find(";" + entry + ";") != std::string::npos || log.rfind(entry + ";", 0) == 0)
            return true;
        Sleep(50);
    }
    return false;
}

} // namespace

TEST(WindowEndToEnd, EventsTextAndCloseInBothPlayers)
{
    SetEnvironmentVariableA("PLAYER_ERROR_BOX", "stderr");
    for (const char* player : {PLAYER_EXE, PLAYER2D_EXE}) {
        SCOPED_TRACE(player);
        const ScratchFolder scratch("packed_window");
        const std::string exe = "window.exe";
        // Left by a run that failed in a process of the same id.
        for (const char* name : {"\\ready.txt", "\\events.txt"})
            DeleteFileA((scratch.path + name).c_str());
        Pack::WritePackedExecutable(WindowsPath(player),
                                    Pack::WriteContainer(PackedApplication(Script(scratch.script).c_str())),
                                    Pack::Locator::Trailer, exe);
        RunningPlayer running(exe);
        ASSERT_TRUE(running.Started());
        if (!WaitForFile(scratch.path + "\\ready.txt"))
            FAIL() << "the application never became ready: " << running.Finish();
        // The script may still be writing it.
        Sleep(200);
        int left = 0, top = 0;
        std::sscanf(ReadText(scratch.path + "\\ready.txt").c_str(), "%d %d", &left, &top);
        HWND window = FindWindowA("3DVMainClass", "Window end to end");
        ASSERT_NE(window, nullptr);

        // The background, and the red text at the top left.
        HDC screen = GetDC(nullptr);
        EXPECT_EQ(ScreenColor(screen, left + 300, top + 180), kBackground);
        EXPECT_EQ(ScreenColor(screen, left + 150, top + 100), kBackground);
        int red = 0;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 120; ++x)
                red += ScreenColor(screen, left + x, top + y) == 0xFF0000;
        ReleaseDC(nullptr, screen);
        EXPECT_GT(red, 40);

        const std::string events = scratch.path + "\\events.txt";
        Xdotool("mousemove " + std::to_string(left + 100) + " " + std::to_string(top + 60) + " click 1");
        EXPECT_TRUE(WaitForEntry(events, "down 100 60 1"));
        std::string expected = "down 100 60 1;";
        ASSERT_TRUE(WaitForForeground("Window end to end"));
        // Without a window manager the X keyboard focus does not follow the activation.
        Xdotool("search --sync --name \"^Window end to end$\" windowfocus --sync");
        // X keycodes: A 38, left Shift 50, Right 114. A character key gives its character and
        // the one-character text; a non-character key (Shift among them) its virtual-key code
        // and no text; the flags follow the modifiers down.
        const struct {
            const char* keys;
            const char* line;
        } keys[] = {
            {"key 38", "key 65 0 [A]"},
            {"keydown 50 key 38 keyup 50", "key 16 1 [];key 65 1 [A]"},
            {"key 114", "key 39 0 []"},
        };
        for (const auto& k : keys) {
            Xdotool(k.keys);
            EXPECT_TRUE(WaitForEntry(events, k.line)) << k.keys << ": " << Log(events);
            expected += std::string(k.line) + ";";
        }

        Xdotool("key alt+F4");
        EXPECT_EQ(running.Finish(), "");
        EXPECT_EQ(running.ExitCode(), 0u);
        // Alt+F4 reaches the script as its two keys before the close.
        EXPECT_EQ(Log(events), expected + "key 18 4 [];key 115 4 [];close;\r\n");
        for (const char* name : {"\\ready.txt", "\\events.txt"})
            DeleteFileA((scratch.path + name).c_str());
        RemoveDirectoryA(scratch.path.c_str());
        DeleteFileA(exe.c_str());
    }
}
