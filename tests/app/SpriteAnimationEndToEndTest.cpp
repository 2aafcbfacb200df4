// End to end: a packed application with a picture and an animation bank places a Sprite on
// its Window, moves it and plays an Animation once; the test reads the window's pixels from
// the screen while the player waits, and then lets it end.
#include "tests/app/PackedPlayer.h"
#include "tests/core/AppModels.h"
#include "tests/ui/SolidElements.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

namespace {

constexpr uint32_t kWindowColor = 0x0000F8;
constexpr uint32_t kRed = 0xF80000;
// The animation's four frames; the last one stays.
const uint32_t kFrames[] = {0x00FC00, 0xF8FC00, 0x00FCF8, 0xF800F8};

std::string Script()
{
    return "w = New Window('Sprites end to end', 320, 240, 10, 10, 0x0000F8);\n"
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
    PackedRun run("packed_sprites", Script(),
                  {MakeBank(ContainerFormat::kBankPictures, "Pictures", {SolidPicture("Red", 32, 16, kRed, 16, 8)}),
                   MakeBank(ContainerFormat::kBankAnimations, "Animations",
                            {AnimationElement("Anim", SolidAnm(8, 8, {kFrames, kFrames + 4}, 100))})});
    ASSERT_TRUE(run.Player().Started());
    if (!run.WaitFor("result.txt"))
        FAIL() << "the application never reported: " << run.Player().Finish();
    Sleep(200);
    EXPECT_EQ(run.Read("result.txt"), "184 112 216 128 " + std::to_string(kWindowColor) + " 3 0\r\n");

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

    run.Signal("done.txt");
    EXPECT_EQ(run.Player().Finish(), "");
    EXPECT_EQ(run.Player().ExitCode(), 0u);
}
