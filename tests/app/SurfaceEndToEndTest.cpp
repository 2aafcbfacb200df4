// End to end: Surfaces made from a bank picture and from an image file, a Window's cursor from a
// bank picture and its shape from a bank picture and from a file, a sprite that shows another
// Surface following its changes on a plain surface and on one with a software 3D view, pixels
// read from a locked surface, and the sprite passes with a camera attached; in both players
// where the classes are in both.
#include "tests/app/PackedPlayer.h"
#include "tests/core/AppModels.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

namespace {

constexpr uint32_t kQuadrants[2][2] = {{0xFF0000, 0x0000FF}, {0xFFFF00, 0xFF00FF}};

// The picture bank: Quads, 16 x 16 in four colours, and Shape, 32 x 32, black but for the
// rectangle (4, 6) to (20, 16).
std::vector<Pack::BankModel> PictureBank()
{
    std::vector<Pack::BankModel> banks;
    banks.push_back(MakeBank(
        ContainerFormat::kBankPictures, "Pictures",
        {MakePicture("Quads", 16, [](uint32_t x, uint32_t y) { return kQuadrants[y / 8][x / 8]; }),
         MakePicture("Shape", 32, [](uint32_t x, uint32_t y) { return x >= 4 && x < 20 && y >= 6 && y < 16 ? 0x808080u : 0u; })}));
    return banks;
}

// Shows Surface t through a sprite at (20, 20) on s: the pixel it shows while t is red, and after
// t turned blue, read with AutoBack off so that the sprite is read.
const char kShown[] =
    "Function Pixel(s) { s.SetAutoBack(0); v = s.GetPixel(22, 22); s.SetAutoBack(1); return v; }\n"
    "Function Shown(s) {\n"
    "  t = New Surface(8, 8, 32); t.Clear(0xFF0000); p = New Sprite(s, 20, 20, t);\n"
    "  Program.Wait(200); a = Pixel(s); t.Clear(0x0000FF); Program.Wait(200);\n"
    "  return a + ' ' + Pixel(s);\n"
    "}\n"
    "Function E(code) { }\n"
    "Program.OnError = E;\n";

// The region's bounding box of the window of that title, as "left top right bottom".
std::string RegionBox(const char* title)
{
    HWND window = FindWindowA("3DVMainClass", title);
    if (!window)
        return "no window";
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    RECT box = {};
    const int kind = GetWindowRgn(window, region);
    GetRgnBox(region, &box);
    DeleteObject(region);
    if (kind == ERROR)
        return "no region";
    return std::to_string(box.left) + " " + std::to_string(box.top) + " " + std::to_string(box.right) + " " +
           std::to_string(box.bottom);
}

} // namespace

TEST(SurfaceEndToEnd, PicturesByNameCursorShapesAndChangingSpritePicturesInBothPlayers)
{
    const std::string program =
        std::string(kShown) +
        "r = New File(); r.Create(D + '/result.txt');\n"
        "b = New Surface('Quads'); r.WriteLn(b.GetPixelWidth() + ' ' + b.GetPixel(2, 2) + ' ' + b.GetPixel(12, 12));\n"
        "q = New Surface(8, 6, 24); q.Clear(0x00FF00); q.SaveImage(D + '/file.bmp');\n"
        "f = New Surface(D + '/file.bmp'); r.WriteLn(f.GetPixelWidth() + ' ' + f.GetPixelHeight() + ' ' + f.GetPixel(3, 3));\n"
        "s = New Surface(64, 48, 32); r.WriteLn(Shown(s));\n"
        // Reading a locked surface leaves its drawn sprite in it.
        "s.SetAutoRefresh(0); s.Lock(0, 0, 4, 4); r.WriteLn(s.GetPixel(22, 22)); s.Unlock();\n"
        "w = New Window('Shaped by a picture', 120, 90, 10, 10);\n"
        "w.SetCursor('Quads', 0, 1, 1); a = Program.GetLastError(); w.SetCursor('Nothing'); c = Program.GetLastError();\n"
        "r.WriteLn(a + ' ' + c); w.SetShape('Shape');\n"
        "h = New Surface(40, 30, 24); h.Clear(0); h.SetBackgroundColor(0xFFFFFF); h.EraseRect(5, 7, 20, 10);\n"
        "h.SaveImage(D + '/shape.bmp'); v = New Window('Shaped by a file', 120, 90, 200, 10); v.SetShape(D + '/shape.bmp');\n"
        "r.Close(); g = New File(); g.Create(D + '/ready.txt'); g.Close();\n"
        "For (n = 0; n < 3000 && Disk.Exist(D + '/done.txt') == 0; n++) { Program.Wait(10); }\n"
        "Program.End();\n";
    for (const char* player : {PLAYER_EXE, PLAYER2D_EXE}) {
        SCOPED_TRACE(player);
        PackedRun run("packed_surface_names", program, PictureBank(), Pack::Locator::Trailer, nullptr, player);
        ASSERT_TRUE(run.Player().Started());
        if (!run.WaitFor("ready.txt"))
            FAIL() << "the application never became ready: " << run.Player().Finish();
        // The bank picture's quadrants, the file's size and colour; the sprite shows its
        // picture's new blue and stays in the locked surface; the cursor from a bank picture
        // raises nothing, one from a name of nothing 9.
        EXPECT_EQ(run.Read("result.txt"), "16 16711680 16711935\r\n8 6 65280\r\n16711680 255\r\n255\r\n0 9\r\n");
        EXPECT_EQ(RegionBox("Shaped by a picture"), "4 6 20 16");
        EXPECT_EQ(RegionBox("Shaped by a file"), "5 7 25 17");
        run.Signal("done.txt");
        EXPECT_EQ(run.Player().Finish(), "");
        EXPECT_EQ(run.Player().ExitCode(), 0u);
    }
}

TEST(SurfaceEndToEnd, SpritePicturesFollowInASoftware3DViewAndThePassesWaitForTheCamera)
{
    const std::string program =
        "Display.SetDisplayInterface(Display.SOFTWARE);\n" + std::string(kShown) +
        "s = New Surface(64, 48, 32); w = New World(s); c = New Camera(w, s); c.SetBackgroundColor(0x00FF00);\n"
        "shown = Shown(s);\n"
        // With a camera the sprite passes do nothing, AutoBack on or not.
        "s.ClearSprites(); e1 = Program.GetLastError(); s.DrawSprites(); e2 = Program.GetLastError();\n"
        "r = New File(); r.Create(D + '/result.txt'); r.WriteLn(shown + ' ' + e1 + ' ' + e2); r.Close();\n"
        "Program.End();\n";
    EXPECT_EQ(RunReporting("packed_surface_view3d", program), "16711680 255 0 0\r\n");
}
