// End to end: a packed application with a picture and an animation bank places a Sprite on
// its Window, moves it and plays an Animation once; the test reads the window's pixels from
// the screen while the player waits, and then lets it end.
#include "tests/app/PackedPlayer.h"
#include "tests/app/WindowsPath.h"
#include "tests/ui/SolidElements.h"
#include "tools/pack/ContainerWriter.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

namespace {

constexpr uint32_t kWindowColor = 0x0000F8;
constexpr uint32_t kRed = 0xF80000;
// The animation's four frames; the last one stays.
const uint32_t kFrames[] = {0x00FC00, 0xF8FC00, 0x00FCF8, 0xF800F8};

std::string Script(const std::string& folder)
{
    return "D = '" + folder + "';\n"
           "w = New Window('Sprites end to end', 320, 240, 10, 10, 0x0000F8);\n"
           "p = New Sprite(w, 60, 60, 'Red'); Program.Wait(200);\n"
           "p.Set(200, 120);\n"
           "a = New Animation(w, 'Anim', 20, 150, 40, 40); a.Play();\n"
           "For (n = 0; n < 500 && a.IsPlaying(); n++) { Program.Wait(10); }\n"
           "Program.Wait(300);\n"
           "o = New File(); o.Create(D + '/result.txt');\n"
           "o.WriteLn(p.GetLeft() + ' ' + p.GetTop() + ' ' + p.GetRight() + ' ' + p.GetBottom() + ' ' +"
           " w.GetPixel(200, 120) + ' ' + a.GetFrame() + ' ' + a.IsPlaying()); o.Close();\n"
           "For (n = 0; n < 3000 && Disk.Exist(D + '/done.txt') == 0; n++) { Program.Wait(10); }\n"
           "Program.End();\n";
}

} // namespace

TEST(SpriteAnimationEndToEnd, SpriteMovesAndAnimationPlaysInTheWindow)
{
    SetEnvironmentVariableA("PLAYER_ERROR_BOX", "stderr");
    const ScratchFolder scratch("packed_sprites");
    const std::string& folder = scratch.path;
    const std::string& scriptFolder = scratch.script;
    Pack::AppModel app = PackedApplication(Script(scriptFolder).c_str());
    Pack::BankModel pictures;
    pictures.head.type = ContainerFormat::kBankPictures;
    pictures.head.name = "Pictures";
    pictures.head.version = ContainerFormat::kBankVersion2;
    pictures.elements.emplace_back(SolidPicture("Red", 32, 16, kRed, 16, 8));
    Pack::BankModel animations;
    animations.head.type = ContainerFormat::kBankAnimations;
    animations.head.name = "Animations";
    animations.head.version = ContainerFormat::kBankVersion2;
    animations.elements.emplace_back(AnimationElement("Anim", SolidAnm(8, 8, {kFrames, kFrames + 4}, 100)));
    app.sections[0].banks.push_back(pictures);
    app.sections[0].banks.push_back(animations);
    const char* exe = "sprites.exe";
    Pack::WritePackedExecutable(WindowsPath(PLAYER_EXE), Pack::WriteContainer(app), Pack::Locator::Trailer, exe);
    RunningPlayer player(exe);
    ASSERT_TRUE(player.Started());
    if (!WaitForFile(folder + "\\result.txt"))
        FAIL() << "the application never reported: " << player.Finish();
    Sleep(200);
    EXPECT_EQ(ReadText(folder + "\\result.txt"), "184 112 216 128 " + std::to_string(kWindowColor) + " 3 0\r\n");

    HWND window = FindWindowA("3DVMainClass", "Sprites end to end");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(ClientColor(window, 200, 120), kRed);
    EXPECT_EQ(ClientColor(window, 185, 113), kRed);
    EXPECT_EQ(ClientColor(window, 60, 60), kWindowColor);
    EXPECT_EQ(ClientColor(window, 50, 54), kWindowColor);
    HWND animation = FindWindowExA(window, nullptr, "class_PELMIRA_ANIM", nullptr);
    ASSERT_NE(animation, nullptr);
    EXPECT_EQ(ClientColor(animation, 1, 1), kFrames[3]);
    EXPECT_EQ(ClientColor(animation, 38, 38), kFrames[3]);

    Pack::WriteFileBytes(folder + "\\done.txt", {'1'});
    EXPECT_EQ(player.Finish(), "");
    EXPECT_EQ(player.ExitCode(), 0u);
    DeleteFileA((folder + "\\result.txt").c_str());
    DeleteFileA((folder + "\\done.txt").c_str());
    RemoveDirectoryA(folder.c_str());
    DeleteFileA(exe);
}
