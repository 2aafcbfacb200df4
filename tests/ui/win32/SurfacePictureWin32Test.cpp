// The picture members that read windows, under Wine: captures of a window whose background
// the test painted, screen captures of the whole screen and placed beyond the surface, and
// copies from a Window's surface.
#include "tests/ui/win32/WindowRun.h"

#include <gtest/gtest.h>

#include <string>

TEST(SurfacePictureGdi, CapturesAndCopiesFromWindows)
{
    ScriptRun run = RunPumpedScript(
        "Function Near(a, b) { Return a - b < 40 && b - a < 40; }"
        "Function Red(p) { Return Near((p >> 16) & 255, 255) && Near((p >> 8) & 255, 0) && Near(p & 255, 0); }"
        "w = New Window(\"Capture\", 200, 120, 10, 10, 0xFF0000); Program.Wait(300);"
        "s = New Surface(50, 50, 32);"
        "a = s.CaptureWindow(w); b = Red(s.GetPixel(25, 25));"
        "g = s.CaptureScreen(0, 0, 10, 10, 50, 0);"
        "t = New Surface(10, 10, 32); t.Copy(w); h = Red(t.GetPixel(5, 5));"
        "x = a + \",\" + b + \",\" + g + \",\" + h;"
        "Delete w;");
    EXPECT_EQ(run.code, 0) << run.message;
    EXPECT_EQ(run.Global("x"), "1,1,0,1");
}

// The whole screen, given as a rectangle and with every argument omitted, into a surface of the
// screen's size: the window's red client shows where the window is, the desktop around it not.
// The window stands clear of the top-left corner, where other tests' topmost windows open.
TEST(SurfacePictureGdi, CaptureScreenOfTheWholeScreen)
{
    const std::string width = std::to_string(GetSystemMetrics(SM_CXSCREEN));
    const std::string height = std::to_string(GetSystemMetrics(SM_CYSCREEN));
    ScriptRun run = RunPumpedScript(
        "Function Near(a, b) { Return a - b < 40 && b - a < 40; }"
        "Function Red(p) { Return Near((p >> 16) & 255, 255) && Near((p >> 8) & 255, 0) && Near(p & 255, 0); }"
        "w = New Window(\"Whole\", 200, 120, 360, 60, 0xFF0000); Program.Wait(300);"
        "cx = w.GetXScreen(0) + 100; cy = w.GetYScreen(0) + 60;"
        "s = New Surface(" + width + ", " + height + ", 32); s.Clear(0xFF);"
        "a = s.CaptureScreen(0, 0, " + width + ", " + height + ");"
        "b = Red(s.GetPixel(cx, cy)) + \",\" + Red(s.GetPixel(cx + 300, cy + 150));"
        "s.Clear(0xFF); c = s.CaptureScreen(); d = Red(s.GetPixel(cx, cy)) + \",\" + Red(s.GetPixel(0, 0));"
        "x = a + \",\" + b + \",\" + c + \",\" + d;"
        "Delete w;");
    EXPECT_EQ(run.code, 0) << run.message;
    EXPECT_EQ(run.Global("x"), "1,1,0,1,1,0");
}

TEST(SurfacePictureGdi, CaptureWindowWithoutAWindowIsAnError)
{
    ScriptRun run = RunPumpedScript("s = New Surface(10, 10, 32); s.CaptureWindow(s);");
    EXPECT_EQ(run.code, 14);
    run = RunPumpedScript("s = New Surface(10, 10, 32); s.Copy(3);");
    EXPECT_EQ(run.code, 14);
}
