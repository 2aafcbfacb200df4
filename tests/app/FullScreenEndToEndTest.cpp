// End to end: packed applications switch their Window to full screen at 16 bits per pixel in
// both players; the player reports the mode its OnDisplayChange received, the test reads the
// window's place and the screen's top-left pixels while the player waits, then lets it return
// to the windowed mode and end, or end at once in full screen; the display is back at its
// depth afterwards. (Wine keeps an emulated depth to the process that set it, so the depth
// during the switch is the player's to report.)
#include "tests/app/PackedPlayer.h"
#include "tests/app/WindowsPath.h"
#include "tests/surface/win32/ExclusiveModeTurn.h"
#include "tests/ui/SolidElements.h"
#include "tools/pack/ContainerWriter.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

namespace {

DEVMODEA CurrentMode()
{
    DEVMODEA mode = {};
    mode.dmSize = sizeof mode;
    EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode);
    return mode;
}

bool IsListed(DWORD width, DWORD height, DWORD depth)
{
    DEVMODEA mode = {};
    mode.dmSize = sizeof mode;
    for (DWORD i = 0; EnumDisplaySettingsA(nullptr, i, &mode); ++i)
        if (mode.dmPelsWidth == width && mode.dmPelsHeight == height && mode.dmBitsPerPel == depth)
            return true;
    return false;
}

// Draws a red square and places a sprite, switches to width x height at 15 (taken as 16) bits,
// moves the sprite beyond the old window size and back inside it, reports, and waits for the
// answer; then leaves full screen and reports again, or ends at once when endInFullScreen.
std::string Script(const std::string& folder, const std::string& size, bool endInFullScreen)
{
    return "D = '" + folder + "';\n"
           "w = New Window('Full screen end to end', 200, 150, 30, 40, 0xFFFFFF);\n"
           "w.SetFillColor(0xFF0000); w.SetPenSize(0); w.Rectangle(0, 0, 40, 40); p = New Sprite(w, 60, 60, 'Red');\n"
           "seen = 'none'; Function Changed(x, bpp, cx, cy) { seen = bpp + ' ' + cx + ' ' + cy; }\n"
           "w.OnDisplayChange = Changed; Program.Wait(200);\n"
           "w.SetFullScreenMode(" + size + ", 15); Program.Wait(300);\n"
           "p.Set(600, 400); Program.Wait(200); p.Set(300, 300); Program.Wait(300);\n"
           "o = New File(); o.Create(D + '/full.txt'); o.WriteLn(seen); o.Close();\n" +
           (endInFullScreen ? std::string("Program.End();\n") : std::string()) +
           "For (n = 0; n < 3000 && !Disk.Exist(D + '/answer.txt'); n++) { Program.Wait(10); }\n"
           "w.SetWindowedMode(); Program.Wait(300);\n"
           "o = New File(); o.Create(D + '/result.txt'); o.WriteLn(seen + ' ' + w.GetWidth() + ' ' + w.GetHeight()); o.Close();\n"
           "Program.End();\n";
}

} // namespace

TEST(FullScreenEndToEnd, BothPlayersSwitchTheDisplayAndBack)
{
    SetEnvironmentVariableA("PLAYER_ERROR_BOX", "stderr");
    ExclusiveModeTurn turn;
    const DEVMODEA display = CurrentMode();
    if (!IsListed(display.dmPelsWidth, display.dmPelsHeight, 16))
        GTEST_SKIP() << "the display lists no 16 bits at its size";
    const std::string size = std::to_string(display.dmPelsWidth) + ", " + std::to_string(display.dmPelsHeight);
    const std::string sized = std::to_string(display.dmPelsWidth) + " " + std::to_string(display.dmPelsHeight);
    const struct {
        const char* player;
        const char* tag;
        bool endInFullScreen;
    } cases[] = {
        {PLAYER_EXE, "fullscreen", false},
        {PLAYER2D_EXE, "fullscreen2d", false},
        {PLAYER_EXE, "fullscreen_end", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        const std::string exe = std::string(c.tag) + ".exe";
        const ScratchFolder scratch(std::string("packed_") + c.tag);
        // Left by a run that failed in a process of the same id.
        for (const char* name : {"\\full.txt", "\\answer.txt", "\\result.txt"})
            DeleteFileA((scratch.path + name).c_str());
        Pack::AppModel app = PackedApplication(Script(scratch.script, size, c.endInFullScreen).c_str());
        Pack::BankModel pictures;
        pictures.head.type = ContainerFormat::kBankPictures;
        pictures.head.name = "Pictures";
        pictures.head.version = ContainerFormat::kBankVersion2;
        pictures.elements.emplace_back(SolidPicture("Red", 32, 16, 0xF80000, 16, 8));
        app.sections[0].banks.push_back(pictures);
        Pack::WritePackedExecutable(WindowsPath(c.player), Pack::WriteContainer(app), Pack::Locator::Trailer, exe);
        RunningPlayer player(exe);
        ASSERT_TRUE(player.Started());
        if (!WaitForFile(scratch.path + "\\full.txt"))
            FAIL() << "the application never switched: " << player.Finish();
        if (!c.endInFullScreen) {
            Sleep(200);
            EXPECT_EQ(ReadText(scratch.path + "\\full.txt"), "16 " + sized + "\r\n");
            HWND window = FindWindowA("3DVMainClass", "Full screen end to end");
            ASSERT_NE(window, nullptr);
            RECT rect = {};
            GetWindowRect(window, &rect);
            EXPECT_EQ(rect.left, 0);
            EXPECT_EQ(rect.top, 0);
            EXPECT_EQ(rect.right, LONG(display.dmPelsWidth));
            EXPECT_EQ(rect.bottom, LONG(display.dmPelsHeight));
            // The square and the sprite's last place red; the sprite's earlier places, one of
            // them beyond the old back surface, have the white background back.
            const struct {
                POINT at;
                bool red;
            } points[] = {{{1, 1}, true}, {{38, 38}, true}, {{300, 300}, true}, {{60, 60}, false}, {{600, 400}, false}};
            HDC screen = GetDC(nullptr);
            for (const auto& p : points) {
                const COLORREF color = GetPixel(screen, p.at.x, p.at.y);
                EXPECT_GE(GetRValue(color), 0xF0) << p.at.x;
                if (p.red)
                    EXPECT_LE(GetGValue(color) + GetBValue(color), 0x10) << p.at.x;
                else
                    EXPECT_GE(GetGValue(color) + GetBValue(color), 0x1E0) << p.at.x;
            }
            ReleaseDC(nullptr, screen);
            Pack::WriteFileBytes(scratch.path + "\\answer.txt", {'1'});
        }
        EXPECT_EQ(player.Finish(), "");
        EXPECT_EQ(player.ExitCode(), 0u);
        if (!c.endInFullScreen) {
            EXPECT_EQ(ReadText(scratch.path + "\\result.txt"),
                      std::to_string(display.dmBitsPerPel) + " " + sized + " 200 150\r\n");
        }
        EXPECT_EQ(CurrentMode().dmBitsPerPel, display.dmBitsPerPel);
        for (const char* name : {"\\full.txt", "\\answer.txt", "\\result.txt"})
            DeleteFileA((scratch.path + name).c_str());
        RemoveDirectoryA(scratch.path.c_str());
        DeleteFileA(exe.c_str());
    }
}
