// End to end: a packed program builds a World on its Window, puts a brick in front of a Camera
// and reads the window's pixels after the refresh has drawn the frame through the software
// renderer; the test reads the same pixels from the screen. With a checker texture from the
// Pictures bank on its material, the brick's face shows both colours; a timed move then takes
// it away, with one OnStopMovement. Through OpenGL, Direct3D and the DirectDraw presenter
// the same brick shows on the screen.
#include "core/ContainerFormat.h"
#include "tests/app/PackedPlayer.h"
#include "tests/core/AppModels.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <set>
#include <sstream>
#include <string>

namespace {

constexpr uint32_t kRed = 0xFF0000, kBlue = 0x0000FF, kGreen = 0x00FF00;

// Where the windows read back from the screen stand: apart from the top left, where the
// renderers' tests put their topmost windows while they run beside these.
#define APART_POSITION "600, 420"

// A 16 x 16 picture at 32 bits of 8 x 8 squares, red where x and y fall on the same side.
Pack::ElementModel Checker()
{
    return MakePicture("Checker", 16, [](uint32_t x, uint32_t y) { return ((x < 8) == (y < 8)) ? kRed : kBlue; });
}

std::string Script()
{
    return // The software renderer is the one this test reads back; OpenGL comes first when
           // its libraries load.
           "Display.SetDisplayInterface(Display.SOFTWARE);\n"
           "win = New Window('World end to end', 320, 240, " APART_POSITION ");\n"
           "w = New World(win); c = New Camera(w, win); c.SetBackgroundColor(0x00FF00);\n"
           "b = w.CreateBrick(100, 100, 100); b.SetPosition(0, 0, 400);\n"
           "t = New Texture(w, 'Checker.bmp'); m = w.GetMaterial(0); m.SetTexture(t); m.SetMapped(1);\n"
           "stops = 0; Function Stopped(o) { stops++; } b.OnStopMovement = Stopped;\n"
           "Program.Wait(300);\n"
           "r = New File(); r.Create(D + '/result.txt');\n"
           "r.WriteLn(win.GetPixel(96, 50) + ' ' + win.GetPixel(200, 50) + ' ' + win.GetPixel(100, 190) + ' ' +"
           " win.GetPixel(220, 190) + ' ' + win.GetPixel(2, 2) + ' ' + t.GetName()); r.Close();\n"
           "For (n = 0; n < 3000 && Disk.Exist(D + '/looked.txt') == 0; n++) { Program.Wait(10); }\n"
           "b.SetPosition(300, 0, 400, 1); Program.Wait(1500);\n"
           "r = New File(); r.Create(D + '/moved.txt');\n"
           "r.WriteLn(win.GetPixel(160, 120) + ' ' + stops + ' ' + b.GetX()); r.Close();\n"
           "Program.End();\n";
}

// The same world through OpenGL (selected: Direct3D comes first where DirectX answers, as
// under Wine): the frame reaches the window only, so the script reports the interface it got
// and waits while the test reads the screen.
std::string OpenGLScript()
{
    return "Display.SetDisplayInterface(Display.OPENGL);\n"
           "win = New Window('World through OpenGL', 320, 240, " APART_POSITION ");\n"
           "w = New World(win); c = New Camera(w, win); c.SetBackgroundColor(0x00FF00);\n"
           "b = w.CreateBrick(100, 100, 100); b.SetPosition(0, 0, 400);\n"
           "t = New Texture(w, 'Checker.bmp'); m = w.GetMaterial(0); m.SetTexture(t); m.SetMapped(1);\n"
           "Program.Wait(600);\n"
           "r = New File(); r.Create(D + '/result.txt');\n"
           "r.WriteLn(Display.GetDisplayInterface() + ' ' + Display.GetDisplayInterfaceName()); r.Close();\n"
           "For (n = 0; n < 3000 && Disk.Exist(D + '/looked.txt') == 0; n++) { Program.Wait(10); }\n"
           "Program.End();\n";
}

// A Pictures bank holding the checker.
std::vector<Pack::BankModel> CheckerBank()
{
    return {MakeBank(ContainerFormat::kBankPictures, "Pictures", {Checker()})};
}

}  // namespace

TEST(World3DEndToEnd, CameraDrawsATexturedBrickIntoTheWindow)
{
    PackedRun run("packed_world3d", Script(), CheckerBank());
    ASSERT_TRUE(run.Player().Started());
    if (!run.WaitFor("result.txt"))
        FAIL() << "the application never reported: " << run.Player().Finish();
    Sleep(300);
    std::istringstream result(run.Read("result.txt"));
    uint32_t a = 0, b = 0, c = 0, d = 0, corner = 0;
    std::string name;
    result >> a >> b >> c >> d >> corner >> name;
    // Four points of the front face, one in each square of the checker: both colours, the
    // diagonal squares alike; the background around.
    const std::set<uint32_t> checker = {kRed, kBlue};
    EXPECT_TRUE(checker.count(a) && checker.count(b)) << a << " " << b;
    EXPECT_NE(a, b);
    EXPECT_EQ(a, d);
    EXPECT_EQ(b, c);
    EXPECT_EQ(corner, kGreen);
    EXPECT_EQ(name, "Checker");

    // What the window shows is the frame.
    HWND window = FindWindowA("3DVMainClass", "World end to end");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(ClientColor(window, 96, 50), a);
    EXPECT_EQ(ClientColor(window, 200, 50), b);
    EXPECT_EQ(ClientColor(window, 2, 2), kGreen);

    run.Signal("looked.txt");
    ASSERT_TRUE(run.WaitFor("moved.txt")) << run.Player().Finish();
    Sleep(200);
    EXPECT_EQ(run.Read("moved.txt"), std::to_string(kGreen) + " 1 300\r\n");
    EXPECT_EQ(run.Player().Finish(), "");
    EXPECT_EQ(run.Player().ExitCode(), 0u);
}

TEST(World3DEndToEnd, OpenGLDrawsTheTexturedBrickIntoTheWindow)
{
    PackedRun run("packed_world3d_gl", OpenGLScript(), CheckerBank());
    ASSERT_TRUE(run.Player().Started());
    if (!run.WaitFor("result.txt"))
        FAIL() << "the application never reported: " << run.Player().Finish();
    Sleep(300);
    const std::string result = run.Read("result.txt");
    HWND window = FindWindowA("3DVMainClass", "World through OpenGL");
    ASSERT_NE(window, nullptr);
    const uint32_t a = ClientColor(window, 96, 50), b = ClientColor(window, 200, 50);
    const uint32_t c = ClientColor(window, 100, 190), d = ClientColor(window, 220, 190);
    const uint32_t corner = ClientColor(window, 2, 2);
    run.Signal("looked.txt");
    EXPECT_NE(result.find(" OpenGL 1.1"), std::string::npos) << result;
    // The points of the software frame (CameraDrawsATexturedBrickIntoTheWindow), within the
    // comparison's tolerances: 24 per channel on the filtered texture, 8 on the background.
    const bool redFirst = NearColor(a, kRed, 24);
    EXPECT_TRUE(redFirst || NearColor(a, kBlue, 24)) << std::hex << a;
    EXPECT_TRUE(NearColor(b, redFirst ? kBlue : kRed, 24)) << std::hex << b;
    EXPECT_TRUE(NearColor(c, redFirst ? kBlue : kRed, 24)) << std::hex << c;
    EXPECT_TRUE(NearColor(d, redFirst ? kRed : kBlue, 24)) << std::hex << d;
    EXPECT_TRUE(NearColor(corner, kGreen, 8)) << std::hex << corner;
    EXPECT_EQ(run.Player().Finish(), "");
    EXPECT_EQ(run.Player().ExitCode(), 0u);
}

namespace {

// The same brick through a DirectX display interface: the frame reaches the window by a copy
// into the primary surface, read from the screen.
void BrickThroughDirectX(const std::string& interfaceName, const std::string& title, const std::string& tag)
{
    const std::string script =
        "Display.SetDisplayInterface(Display." + interfaceName + ");\n"
        "kind = Display.GetDisplayInterface() == Display." + interfaceName + ";\n"
        "win = New Window('" + title + "', 320, 240, " APART_POSITION ");\n"
        "w = New World(win); c = New Camera(w, win); c.SetBackgroundColor(0x00FF00);\n"
        "b = w.CreateBrick(100, 100, 100); b.SetPosition(0, 0, 400);\n"
        "t = New Texture(w, 'Checker.bmp'); m = w.GetMaterial(0); m.SetTexture(t); m.SetMapped(1);\n"
        "Program.Wait(300);\n"
        "r = New File(); r.Create(D + '/result.txt'); r.WriteLn(kind + ' ' + t.GetName()); r.Close();\n"
        "For (n = 0; n < 3000 && Disk.Exist(D + '/looked.txt') == 0; n++) { Program.Wait(10); }\n"
        "Program.End();\n";
    PackedRun run(tag, script, CheckerBank());
    ASSERT_TRUE(run.Player().Started());
    if (!run.WaitFor("result.txt"))
        FAIL() << "the application never reported: " << run.Player().Finish();
    Sleep(300);
    EXPECT_EQ(run.Read("result.txt"), "1 Checker\r\n");
    HWND window = FindWindowA("3DVMainClass", title.c_str());
    ASSERT_NE(window, nullptr);
    const uint32_t a = ClientColor(window, 96, 50), b = ClientColor(window, 200, 50);
    const std::set<uint32_t> checker = {kRed, kBlue};
    EXPECT_TRUE(checker.count(a) && checker.count(b)) << a << " " << b;
    EXPECT_NE(a, b);
    EXPECT_EQ(ClientColor(window, 2, 2), kGreen);
    run.Signal("looked.txt");
    EXPECT_EQ(run.Player().Finish(), "");
    EXPECT_EQ(run.Player().ExitCode(), 0u);
}

}  // namespace

TEST(World3DEndToEnd, Direct3DDrawsTheTexturedBrick)
{
    BrickThroughDirectX("DIRECT3D", "World through Direct3D", "packed_world3d_d3d");
}

TEST(World3DEndToEnd, DirectDrawPresentsTheTexturedBrick)
{
    BrickThroughDirectX("SOFTWARE_DIRECTDRAW", "World through DirectDraw", "packed_world3d_ddraw");
}

// Program.End from the OnStopMovement handler, called while the world's frames run through
// Direct3D: the player's window goes within 2 s of the handler, the player then ends with 0,
// and the script after the loop never runs. (Wine's X11 driver then waits 2 s for a window
// manager, which the headless X server lacks, before the process ends: the window is timed.)
TEST(World3DEndToEnd, Direct3DEndsDuringAFrame)
{
    const std::string script =
        "Display.SetDisplayInterface(Display.DIRECT3D);\n"
        "kind = Display.GetDisplayInterface() == Display.DIRECT3D;\n"
        "win = New Window('World ends through Direct3D', 320, 240, 10, 10);\n"
        "w = New World(win); c = New Camera(w, win); c.SetBackgroundColor(0x00FF00);\n"
        "b = w.CreateBrick(100, 100, 100); b.SetPosition(0, 0, 400);\n"
        "Function Stopped(o) { r = New File(); r.Create(D + '/ending.txt'); r.WriteLn(kind); r.Close();"
        " Program.End(); }\n"
        "b.OnStopMovement = Stopped;\n"
        "Program.Wait(300); b.SetPosition(300, 0, 400, 1);\n"
        "For (n = 0; n < 1000; n++) { Program.Wait(10); }\n"
        "r = New File(); r.Create(D + '/late.txt'); r.Close();\n";
    PackedRun run("packed_world3d_d3d_end", script, CheckerBank());
    ASSERT_TRUE(run.Player().Started());
    HWND window = nullptr;
    for (int i = 0; i < 500 && !window; ++i, Sleep(20))
        window = FindWindowA("3DVMainClass", "World ends through Direct3D");
    if (!window || !run.WaitFor("ending.txt"))
        FAIL() << "the handler never ran: " << run.Player().Finish();
    const DWORD start = GetTickCount();
    while (IsWindow(window) && IsWindowVisible(window) && GetTickCount() - start < 5000)
        Sleep(10);
    EXPECT_LT(GetTickCount() - start, 2000u);
    EXPECT_EQ(run.Player().Finish(), "");
    EXPECT_EQ(run.Player().ExitCode(), 0u);
    EXPECT_EQ(run.Read("ending.txt"), "1\r\n");
    EXPECT_EQ(GetFileAttributesA(run.Path("late.txt").c_str()), INVALID_FILE_ATTRIBUTES);
}

// A red Light placed before a white, flat-filled Gouraud brick drawn by the software renderer
// turns the face red: the pixel the script reads back is grey before the light, red after it.
TEST(World3DEndToEnd, LightReddensAGouraudBrick)
{
    const std::string script =
        "Display.SetDisplayInterface(Display.SOFTWARE);\n"
        "win = New Window('World lit by a Light', 320, 240, 10, 10);\n"
        "w = New World(win); c = New Camera(w, win); c.SetBackgroundColor(0x00FF00);\n"
        "b = w.CreateBrick(100, 100, 100); b.SetPosition(0, 0, 400); b.SetGouraud(1);\n"
        "m = w.GetMaterial(0); m.SetFlat(1); m.SetColor(0xFFFFFF);\n"
        "Program.Wait(300); before = win.GetPixel(160, 100);\n"
        "l = New Light(w, 0xFF0000, 200, 255); l.SetPosition(0, 0, 300);\n"
        "Program.Wait(300);\n"
        "r = New File(); r.Create(D + '/result.txt'); r.WriteLn(before + ' ' + win.GetPixel(160, 100)); r.Close();\n"
        "Program.End();\n";
    PackedRun run("packed_world3d_light", script, CheckerBank());
    ASSERT_TRUE(run.Player().Started());
    if (!run.WaitFor("result.txt"))
        FAIL() << "the application never reported: " << run.Player().Finish();
    Sleep(200);
    std::istringstream result(run.Read("result.txt"));
    uint32_t before = 0, after = 0;
    result >> before >> after;
    const auto red = [](uint32_t c) { return int(c >> 16) & 0xFF; };
    const auto green = [](uint32_t c) { return int(c >> 8) & 0xFF; };
    EXPECT_NE(before, kGreen) << std::hex << before;
    EXPECT_LE(std::abs(red(before) - green(before)), 2) << std::hex << before;
    EXPECT_GE(red(after), green(after) + 40) << std::hex << after;
    EXPECT_GT(red(after), red(before)) << std::hex << before << " " << after;
    EXPECT_EQ(run.Player().Finish(), "");
    EXPECT_EQ(run.Player().ExitCode(), 0u);
}

// The checker of the Pictures bank as the World's background behind a yellow brick, drawn by
// the software renderer: the view shows its squares (stretched over the view once, shifted by
// the camera's turn), the brick covers the middle; the screen shows the same.
TEST(World3DEndToEnd, BackgroundPictureShowsBehindABrick)
{
    const std::string script =
        "Display.SetDisplayInterface(Display.SOFTWARE);\n"
        "win = New Window('World with a background', 320, 240, " APART_POSITION ");\n"
        "w = New World(win); c = New Camera(w, win); c.SetBackgroundColor(0x00FF00);\n"
        "b = w.CreateBrick(100, 100, 100); b.SetPosition(0, 0, 400); w.GetMaterial(0).SetColor(0xFFFF00);\n"
        "taken = w.SetBackground('Checker.bmp');\n"
        "Program.Wait(300);\n"
        "r = New File(); r.Create(D + '/result.txt');\n"
        "r.WriteLn(taken + ' ' + win.GetPixel(20, 20) + ' ' + win.GetPixel(200, 20) + ' ' + win.GetPixel(20, 200) + ' ' +"
        " win.GetPixel(160, 120)); r.Close();\n"
        "For (n = 0; n < 3000 && Disk.Exist(D + '/looked.txt') == 0; n++) { Program.Wait(10); }\n"
        "Program.End();\n";
    PackedRun run("packed_world3d_background", script, CheckerBank());
    ASSERT_TRUE(run.Player().Started());
    if (!run.WaitFor("result.txt"))
        FAIL() << "the application never reported: " << run.Player().Finish();
    Sleep(300);
    std::istringstream result(run.Read("result.txt"));
    uint32_t taken = 0, topLeft = 0, topRight = 0, bottomLeft = 0, middle = 0;
    result >> taken >> topLeft >> topRight >> bottomLeft >> middle;
    EXPECT_EQ(taken, 1u);
    // Both squares of the checker's top row. The picture's corners are shifted by its size over
    // 2 pi (2.5 texels) and rounded to whole texels, rows 3 to 19 over the 240 lines, so from
    // line 195 down its top row shows again: red at the bottom left.
    EXPECT_EQ(topLeft, kRed);
    EXPECT_EQ(topRight, kBlue);
    EXPECT_EQ(bottomLeft, kRed);
    EXPECT_EQ(middle, 0xFFFF00u);
    HWND window = FindWindowA("3DVMainClass", "World with a background");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(ClientColor(window, 20, 20), topLeft);
    EXPECT_EQ(ClientColor(window, 200, 20), topRight);
    EXPECT_EQ(ClientColor(window, 20, 200), bottomLeft);
    EXPECT_EQ(ClientColor(window, 160, 120), middle);
    run.Signal("looked.txt");
    EXPECT_EQ(run.Player().Finish(), "");
    EXPECT_EQ(run.Player().ExitCode(), 0u);
}
