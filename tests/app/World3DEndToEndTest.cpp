// End to end: a packed program builds a World on its Window, puts a brick in front of a Camera
// and reads the window's pixels after the refresh has drawn the frame through the software
// renderer; a timed move then takes the brick away, with one OnStopMovement.
#include "tests/app/PackedPlayer.h"

#include <gtest/gtest.h>

TEST(World3DEndToEnd, CameraDrawsTheWorldIntoTheWindow)
{
    const std::string program =
        "win = New Window('World end to end', 320, 240, 10, 10);\n"
        "w = New World(win); c = New Camera(w, win); c.SetBackgroundColor(0x00FF00);\n"
        "b = w.CreateBrick(100, 100, 100); b.SetPosition(0, 0, 400);\n"
        "stops = 0; Function Stopped(o) { stops++; } b.OnStopMovement = Stopped;\n"
        "Program.Wait(300);\n"
        "centre = win.GetPixel(160, 120); corner = win.GetPixel(2, 2);\n"
        "b.SetPosition(300, 0, 400, 1); Program.Wait(1500);\n"
        "moved = win.GetPixel(160, 120);\n"
        "r = New File(); r.Create(D + '/result.txt');\n"
        "r.WriteLn(centre + ' ' + corner + ' ' + moved + ' ' + stops + ' ' + b.GetX()); r.Close();\n"
        "Program.End();\n";
    EXPECT_EQ(RunReporting("packed_world3d", program, {}), "255 65280 65280 1 300\r\n");
}
