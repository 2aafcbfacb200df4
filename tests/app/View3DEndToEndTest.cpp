// End to end: the 3D view of a Window follows it. A packed program shows a flat brick through
// the software renderer; the test makes the window larger, the frame then fills the new size
// (the brick in its middle, the background at its far corner); the program switches to full
// screen at the display's size, where the frame fills the screen, and back. The script reads
// the window's pixels, the test the screen's.
#include "tests/app/PackedPlayer.h"
#include "tests/app/WindowsPath.h"
#include "tools/pack/ContainerWriter.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <sstream>
#include <string>

namespace {

constexpr uint32_t kGreen = 0x00FF00;

// Each step writes the middle and the far corner of the view (and its size) to a file, then
// waits for the test's go-ahead file.
std::string Script(const std::string& folder, int screenWidth, int screenHeight)
{
    const std::string full = std::to_string(screenWidth) + ", " + std::to_string(screenHeight);
    return "D = '" + folder + "';\n"
           "Display.SetDisplayInterface(Display.SOFTWARE);\n"
           "win = New Window('View follows the window', 320, 240, 10, 10);\n"
           "w = New World(win); c = New Camera(w, win); c.SetBackgroundColor(0x00FF00);\n"
           "b = w.CreateBrick(100, 100, 100); b.SetPosition(0, 0, 400);\n"
           "m = w.GetMaterial(0); m.SetFlat(1); m.SetColor(0xFFFF00);\n"
           "Function Report(name) { Program.Wait(400); x = win.GetWidth(); y = win.GetHeight();"
           " r = New File(); r.Create(D + '/' + name + '.txt');"
           " r.WriteLn(x + ' ' + y + ' ' + win.GetPixel(x / 2, y / 2) + ' ' + win.GetPixel(x - 3, y - 3)); r.Close();"
           " For (n = 0; n < 3000 && Disk.Exist(D + '/' + name + '.go') == 0; n++) { Program.Wait(10); } }\n"
           "Report('windowed'); Report('sized');\n"
           "win.SetFullScreenMode(" + full + "); Report('full');\n"
           "win.SetWindowedMode(); Program.Wait(300); Program.End();\n";
}

struct Step {
    int width = 0, height = 0;
    uint32_t middle = 0, corner = 0;
};

Step ReadStep(const std::string& file)
{
    Step s;
    std::istringstream in(ReadText(file));
    in >> s.width >> s.height >> s.middle >> s.corner;
    return s;
}

}  // namespace

TEST(View3DEndToEnd, FollowsTheWindowSizeAndFullScreen)
{
    SetEnvironmentVariableA("PLAYER_ERROR_BOX", "stderr");
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN), screenHeight = GetSystemMetrics(SM_CYSCREEN);
    const ScratchFolder scratch("packed_view3d");
    const std::string& folder = scratch.path;
    const char* exe = "view3d.exe";
    Pack::WritePackedExecutable(WindowsPath(PLAYER_EXE),
                                Pack::WriteContainer(PackedApplication(Script(scratch.script, screenWidth, screenHeight).c_str())),
                                Pack::Locator::Trailer, exe);
    RunningPlayer player(exe);
    ASSERT_TRUE(player.Started());
    if (!WaitForFile(folder + "\\windowed.txt"))
        FAIL() << "the application never reported: " << player.Finish();
    Sleep(200);
    HWND window = FindWindowA("3DVMainClass", "View follows the window");
    ASSERT_NE(window, nullptr);
    const Step windowed = ReadStep(folder + "\\windowed.txt");
    EXPECT_EQ(windowed.width, 320);
    EXPECT_NE(windowed.middle, kGreen);
    EXPECT_EQ(windowed.corner, kGreen);
    EXPECT_EQ(ClientColor(window, 160, 120), windowed.middle);

    // Larger by 160 x 120 in its client area: the frame fills it.
    RECT outer = {};
    GetWindowRect(window, &outer);
    SetWindowPos(window, nullptr, 0, 0, outer.right - outer.left + 160, outer.bottom - outer.top + 120,
                 SWP_NOMOVE | SWP_NOZORDER);
    Pack::WriteFileBytes(folder + "\\windowed.go", {'1'});
    ASSERT_TRUE(WaitForFile(folder + "\\sized.txt")) << player.Finish();
    Sleep(200);
    const Step sized = ReadStep(folder + "\\sized.txt");
    EXPECT_EQ(sized.width, 480);
    EXPECT_EQ(sized.height, 360);
    EXPECT_EQ(sized.middle, windowed.middle);
    EXPECT_EQ(sized.corner, kGreen);
    EXPECT_EQ(ClientColor(window, 240, 180), sized.middle);
    EXPECT_EQ(ClientColor(window, 477, 357), kGreen);

    // Full screen at the display's size: the frame covers the screen.
    Pack::WriteFileBytes(folder + "\\sized.go", {'1'});
    ASSERT_TRUE(WaitForFile(folder + "\\full.txt")) << player.Finish();
    Sleep(200);
    const Step full = ReadStep(folder + "\\full.txt");
    EXPECT_EQ(full.width, screenWidth);
    EXPECT_EQ(full.height, screenHeight);
    EXPECT_EQ(full.middle, windowed.middle);
    EXPECT_EQ(full.corner, kGreen);
    EXPECT_EQ(ScreenColor(screenWidth / 2, screenHeight / 2), full.middle);
    EXPECT_EQ(ScreenColor(screenWidth - 3, screenHeight - 3), kGreen);
    Pack::WriteFileBytes(folder + "\\full.go", {'1'});

    EXPECT_EQ(player.Finish(), "");
    EXPECT_EQ(player.ExitCode(), 0u);
    for (const char* f : {"windowed", "sized", "full"}) {
        DeleteFileA((folder + "\\" + f + ".txt").c_str());
        DeleteFileA((folder + "\\" + f + ".go").c_str());
    }
    RemoveDirectoryA(folder.c_str());
    DeleteFileA(exe);
}

// A World made on a Window in 2D full screen: the display and the window return to their
// saved mode and place first, and the view opens in the window's size, drawing the brick;
// the return to windowed mode afterwards leaves the window there.
TEST(View3DEndToEnd, ViewOnAFullScreenWindowGivesTheDisplayBackFirst)
{
    const std::string full = std::to_string(GetSystemMetrics(SM_CXSCREEN)) + ", " + std::to_string(GetSystemMetrics(SM_CYSCREEN));
    const std::string program =
        "Display.SetDisplayInterface(Display.SOFTWARE);\n"
        "win = New Window('View after full screen', 320, 240, 10, 10);\n"
        "Function Place() { Return win.GetX() + ' ' + win.GetY() + ' ' + win.GetWidth() + ' ' + win.GetHeight(); }\n"
        "before = Place(); win.SetFullScreenMode(" + full + "); Program.Wait(200);"
        " during = win.GetWidth() + ' ' + win.GetHeight();\n"
        "w = New World(win); c = New Camera(w, win); c.SetBackgroundColor(0x00FF00);\n"
        "b = w.CreateBrick(100, 100, 100); b.SetPosition(0, 0, 400);\n"
        "m = w.GetMaterial(0); m.SetFlat(1); m.SetColor(0xFFFF00);\n"
        "Program.Wait(400); after = Place(); pixels = win.GetPixel(160, 120) + ' ' + win.GetPixel(317, 237);\n"
        "win.SetWindowedMode(); Program.Wait(200);\n"
        "r = New File(); r.Create(D + '/result.txt');\n"
        "r.WriteLn((before == after) + '|' + during + '|' + pixels + '|' + (Place() == before)); r.Close();\n"
        "Program.End();\n";
    const std::string screen = std::to_string(GetSystemMetrics(SM_CXSCREEN)) + " " + std::to_string(GetSystemMetrics(SM_CYSCREEN));
    EXPECT_EQ(RunReporting("packed_view3d_full", program), "1|" + screen + "|16776960 65280|1\r\n");
}
