// End to end: a packed application plays an Animation onto a blank Texture that dresses a
// brick's face: each frame lands in the Surface the Texture keeps, and the camera's frame in
// the window shows it on the brick.
#include "tests/app/PackedPlayer.h"
#include "tests/core/AppModels.h"
#include "tests/ui/SolidElements.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <sstream>
#include <string>

namespace {

const uint32_t kFrames[] = {0x00FC00, 0xF8FC00, 0x00FCF8, 0xF800F8};

std::string Script()
{
    return "Display.SetDisplayInterface(Display.SOFTWARE);\n"
           "win = New Window('Animated texture', 320, 240, 10, 10);\n"
           "w = New World(win); c = New Camera(w, win); c.SetBackgroundColor(0x000000);\n"
           "b = w.CreateBrick(100, 100, 100); b.SetPosition(0, 0, 400);\n"
           "t = New Texture(w, 16, 16); m = w.GetMaterial(0); m.SetTexture(t); m.SetMapped(1);\n"
           "a = New Animation(win, 'Anim', t); a.SetFrame(3); Program.Wait(300);\n"
           "r = New File(); r.Create(D + '/result.txt');\n"
           "r.WriteLn(t.GetSurface().GetPixel(8, 8) + ' ' + win.GetPixel(160, 120) + ' ' + a.GetFrame()); r.Close();\n"
           "a.SetFrame(1); Program.Wait(300);\n"
           "r = New File(); r.Create(D + '/second.txt');\n"
           "r.WriteLn(t.GetSurface().GetPixel(8, 8) + ' ' + win.GetPixel(160, 120)); r.Close();\n"
           "Delete t; Program.Wait(100);\n"
           "r = New File(); r.Create(D + '/deleted.txt'); r.WriteLn(a == 0); r.Close();\n"
           "Program.End();\n";
}

}  // namespace

TEST(AnimationTextureEndToEnd, FramesDressTheBrick)
{
    PackedRun run("packed_animtexture", Script(),
                  {MakeBank(ContainerFormat::kBankAnimations, "Animations",
                            {AnimationElement("Anim", SolidAnm(8, 8, {kFrames, kFrames + 4}, 100))})});
    ASSERT_TRUE(run.Player().Started());
    ASSERT_TRUE(run.WaitFor("deleted.txt")) << run.Player().Finish();
    Sleep(200);
    std::istringstream first(run.Read("result.txt"));
    uint32_t texel = 0, shown = 0, frame = 0;
    first >> texel >> shown >> frame;
    EXPECT_EQ(texel, kFrames[3]);
    EXPECT_EQ(shown, kFrames[3]);
    EXPECT_EQ(frame, 3u);
    std::istringstream second(run.Read("second.txt"));
    second >> texel >> shown;
    EXPECT_EQ(texel, kFrames[1]);
    EXPECT_EQ(shown, kFrames[1]);
    // The Animation dies with its Texture.
    EXPECT_EQ(run.Read("deleted.txt"), "1\r\n");
    EXPECT_EQ(run.Player().Finish(), "");
}
