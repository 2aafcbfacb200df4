// The drawing members through GDI under Wine: shapes in their four ways, gradients, blending,
// polygons, text in a box and the string measures on DIB-section surfaces, read back with a
// per-channel tolerance; and a thick line on a window, which reaches the window whole at the
// next refresh.
#include "tests/ui/win32/WindowRun.h"
#include "ui/CIFont.h"
#include "ui/CIPointArray.h"

#include <gtest/gtest.h>

namespace {

void RegisterDrawingClasses()
{
    RegisterPointArrayClass();
    RegisterFontClass();
}

struct Case {
    const char* script;    // statements after s = New Surface(40, 40, 32), leaving x
    const char* expected;  // x as text, or "error N"
};

} // namespace

TEST(SurfaceDrawingGdi, ShapesTextAndMeasures)
{
    // c(p, r, g, b): whether colour p is within 40 of (r, g, b) in every channel.
    const char* helpers =
        "Function Near(a, b) { Return a - b < 40 && b - a < 40; }"
        "Function C(p, r, g, b) { Return Near((p >> 16) & 255, r) && Near((p >> 8) & 255, g) && Near(p & 255, b); }"
        "s = New Surface(40, 40, 32);";
    const Case cases[] = {
        // Way 2: a plain filled shape with its outline.
        {"s.SetFillColor(0xFF0000); s.SetPenColor(0xFF); s.Rectangle(5, 5, 30, 30);"
         " x = C(s.GetPixel(15, 15), 255, 0, 0) + \",\" + C(s.GetPixel(5, 15), 0, 0, 255) + \",\" + s.GetXPos() + \",\" + s.GetYPos();",
         "1,1,30,30"},
        // Way 1: outline only; SetFillColor() takes the fill away again.
        {"s.SetFillColor(0xFF0000); s.SetFillColor(); s.Ellipse(0, 0, 39, 39);"
         " x = C(s.GetPixel(20, 20), 255, 255, 255) + \",\" + C(s.GetPixel(19, 0), 0, 0, 0);",
         "1,1"},
        {"s.SetPenSize(0); s.Rectangle(5, 5, 30, 30); x = C(s.GetPixel(5, 15), 255, 255, 255);", "1"},
        // A wide plain line.
        {"s.SetPenSize(6); s.Line(0, 20, 39, 20); x = C(s.GetPixel(20, 18), 0, 0, 0) + C(s.GetPixel(20, 22), 0, 0, 0);",
         "2"},
        // Way 3: a gradient interior without outline, red on the left to blue on the right.
        {"s.SetFillGradientColor(0xFF0000, 0xFF); s.SetPenSize(0); s.Rectangle(0, 0, 40, 40);"
         " x = C(s.GetPixel(1, 20), 255, 0, 0) + \",\" + C(s.GetPixel(38, 20), 0, 0, 255);",
         "1,1"},
        {"s.SetFillGradientColor(0xFF0000, 0xFF); s.SetFillGradientDir(1); s.SetPenSize(0); s.Rectangle(0, 0, 40, 40);"
         " x = C(s.GetPixel(20, 1), 255, 0, 0) + \",\" + C(s.GetPixel(20, 38), 0, 0, 255);",
         "1,1"},
        // Way 4: a gradient pen around a solid interior.
        {"s.SetPenGradientColor(0xFF00, 0xFF00); s.SetPenSize(4); s.SetFillColor(0xFF0000); s.Rectangle(0, 0, 40, 40);"
         " x = C(s.GetPixel(1, 20), 0, 255, 0) + \",\" + C(s.GetPixel(20, 20), 255, 0, 0);",
         "1,1"},
        // The blending parameter is the weight of what lies below: 128 stores 64, half red over
        // white; 255 stores 128, which leaves the white.
        {"s.SetDrawMode(BLENDING, 128); s.SetFillColor(0xFF0000); s.SetPenSize(0); s.Rectangle(0, 0, 20, 20);"
         " x = C(s.GetPixel(10, 10), 255, 128, 128);",
         "1"},
        {"s.SetDrawMode(BLENDING, 255); s.SetFillColor(0xFF0000); s.SetPenSize(0); s.Rectangle(0, 0, 20, 20);"
         " x = C(s.GetPixel(10, 10), 255, 255, 255);",
         "1"},
        // A styled pen dot of the pen size.
        {"s.SetAntiAlias(1); s.SetPenColor(0xFF); s.SetPenSize(6); s.SetPixel(20, 20);"
         " x = C(s.GetPixel(21, 21), 0, 0, 255) + \",\" + s.GetXPos() + \",\" + s.GetYPos();",
         "1,23,23"},
        // A filled polygon from a PointArray.
        {"p = New PointArray(2, 2, 2, 37, 2, 20, 37); s.SetFillColor(0xFF00); s.DrawPolygon(p);"
         " x = C(s.GetPixel(20, 12), 0, 255, 0) + \",\" + C(s.GetPixel(3, 30), 255, 255, 255) + \",\" + s.GetXPos() + \",\" + s.GetYPos();",
         "1,1,37,37"},
        // Text in a box: something is drawn and the cursor goes to the measured corner.
        {"s.MoveTo(1, 1); s.DrawText(\"Hi\"); n = 0; For (i = 0; i < 40; i++) For (j = 0; j < 20; j++) If (s.GetPixel(i, j) != 0xFFFFFF) n++;"
         " x = (n > 0) + \",\" + (s.GetXPos() > 1) + \",\" + (s.GetYPos() > 1);",
         "1,1,1"},
        {"s = New Surface(100, 200, 32); s.DrawText(\"aaa bbb ccc\", 0, 0, 30, 200, 1); h = s.GetYPos(); s.DrawText(\"a\", 0, 0); x = h > s.GetYPos();",
         "1"},
        {"s.DrawText(\"aaaaaaaaaaaaaaaaaaaa\", 0, 0); x = s.GetXPos();", "0"},
        {"x = (s.GetStringWidth(\"abcd\") > s.GetStringWidth(\"ab\")) + \",\" + (s.GetStringHeight(\"a\") > 0);",
         "1,1"},
    };
    for (const Case& c : cases) {
        ScriptRun run = RunPumpedScript(std::string(helpers) + c.script, {}, RegisterDrawingClasses);
        const std::string actual = run.code ? "error " + std::to_string(run.code) : run.Global("x");
        EXPECT_EQ(actual, c.expected) << c.script;
    }
}

TEST(SurfaceDrawingGdi, AThickLineReachesTheWindowWholeAtTheNextRefresh)
{
    DWORD start = 0;
    int blueRows = -1;
    ScriptRun run = RunPumpedScript(
        "w = New Window(\"Thick\", 200, 120, 10, 10); Program.Wait(300);"
        "w.SetPenColor(0xFF); w.SetPenSize(10); w.Line(20, 60, 180, 60);"
        "While (1) { Program.Wait(10); }",
        [&](int) {
            if (!start)
                start = GetTickCount();
            HWND w = FindScriptWindow("Thick");
            if (!w || blueRows >= 0 || GetTickCount() - start < 800)
                return;
            // Read again until the line shows, for a loaded machine may draw it later; a line
            // that shows in part stays so and is read at the end.
            HDC dc = GetDC(w);
            int rows = 0;
            for (int y = 56; y < 64; ++y)
                rows += GetPixel(dc, 100, y) == RGB(0, 0, 255);
            ReleaseDC(w, dc);
            if (rows == 0 && GetTickCount() - start < 8000)
                return;
            blueRows = rows;
            SendMessageA(w, WM_SYSCOMMAND, SC_CLOSE, 0);
        });
    EXPECT_EQ(run.code, 0) << run.message;
    EXPECT_EQ(blueRows, 8);
}
