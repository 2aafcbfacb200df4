// The drawing members of the Surface class on memory surfaces: pixels and the pen dot with the
// cursor they leave, width-1 lines, flood fill, erasing, locking, the pen and draw-mode state,
// polygons from PointArrays and the members' errors. Shapes and text need GDI: here they
// answer as the library answers without a device context (tests/ui/win32 draws them).
#include "core/ClassFactory.h"
#include "core/ClassRegistry.h"
#include "core/Value.h"
#include "tests/core/ScriptGlobalObject.h"
#include "tests/core/ScriptRun.h"
#include "tests/ui/BareSurfaceOwner.h"
#include "tests/ui/SurfaceFixture.h"
#include "ui/CIFont.h"
#include "ui/CIPointArray.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char* script;    // statements after s = New Surface(20, 20, 32), leaving x
    const char* expected;  // x as text, or "error N"
};

void Check(const Case* cases, size_t count)
{
    StandInWindow window;
    RegisterSurfaceClass();
    RegisterPointArrayClass();
    RegisterFontClass();
    for (size_t i = 0; i < count; ++i) {
        ScriptRun run = RunScript(std::string("s = New Surface(20, 20, 32); ") + cases[i].script);
        const std::string actual = run.code ? "error " + std::to_string(run.code) : run.Global("x");
        EXPECT_EQ(actual, cases[i].expected) << cases[i].script;
    }
}

// The Surface held by a global of a finished run.
CISurface* SurfaceOf(const ScriptRun& run, const char* name)
{
    return static_cast<CISurface*>(GlobalObject(run, name, CLASS_Surface));
}

#define CURSOR " + \",\" + s.GetXPos() + \",\" + s.GetYPos()"

// The window that every Surface made by a script is shown in while it lives, so that drawing
// records its rectangles.
class ShownSurfaces final : public BareSurfaceOwner {
public:
    ShownSurfaces()
    {
        RegisterSurfaceClass();
        RegisterPointArrayClass();
        s_shown = this;
        RegisterClassMaker(CLASS_Surface, [](CInterpretor* in) -> CIBaseClassImpl* {
            auto* surface = new CISurface(in);
            surface->SetWindow(s_shown);
            return surface;
        });
    }
    ~ShownSurfaces()
    {
        RegisterSurfaceClass();
        s_shown = nullptr;
    }
    ShownSurfaces(const ShownSurfaces&) = delete;
    ShownSurfaces& operator=(const ShownSurfaces&) = delete;

private:
    static inline ShownSurfaces* s_shown = nullptr;
};

} // namespace

TEST(SurfaceDrawing, PixelsAndThePenDotMoveTheCursor)
{
    const Case cases[] = {
        {"s.MoveTo(3, 4); s.SetPixel(0xFF0000); x = s.GetPixel(3, 4)" CURSOR ";", "16711680,4,4"},
        {"s.MoveTo(1, 1); s.SetPixel(5, 6, 0xFF); x = s.GetPixel(5, 6)" CURSOR ";", "255,2,1"},
        {"s.MoveTo(1, 1); s.SetPixel(, , 0xFF); x = s.GetPixel(1, 1)" CURSOR ";", "255,2,1"},
        {"s.SetPenColor(0xFF00); s.SetPixel(7, 8); x = s.GetPixel(7, 8)" CURSOR ";", "65280,8,8"},
        {"s.SetPenColor(0xFF00); s.MoveTo(2, 3); s.SetPixel(); x = s.GetPixel(2, 3)" CURSOR ";",
         "65280,3,3"},
        {"s.MoveTo(2, 3); s.SetPixel(1, 1, 1, 1); x = s.GetPixel(1, 1)" CURSOR ";", "16777215,2,3"},
        // A styled pen: the dot's cursor depends on the pen size.
        {"s.SetDrawMode(BLENDING, 10); s.SetPixel(10, 10); x = 0" CURSOR ";", "0,11,10"},
        {"s.SetDrawMode(BLENDING, 10); s.SetPenSize(5); s.SetPixel(10, 10); x = 0" CURSOR ";",
         "0,12,12"},
        {"s.SetAntiAlias(1); s.SetPenSize(2); s.SetPixel(10, 10); x = 0" CURSOR ";", "0,11,11"},
        {"s.MoveTo(2147483647, 0); s.SetPixel(0); x = s.GetXPos();", "2147483647"},
        {"x = s.GetPixel(-1, 0) + s.GetPixel(20, 0);", "0"},
        {"x = s.GetPixelIndex(0, 0);", "error 28"},
        {"t = New Surface(4, 4, 8); t.SetPixel(1, 1, 0); x = t.GetPixelIndex(1, 1) != t.GetPixelIndex(0, 0);",
         "1"},
    };
    Check(cases, sizeof cases / sizeof cases[0]);
}

TEST(SurfaceDrawing, LinesFillsAndErasing)
{
    const Case cases[] = {
        {"s.SetPenColor(0xFF0000); s.Line(0, 2, 9, 2); x = s.GetPixel(0, 2) + \",\" + s.GetPixel(9, 2) + \",\" + s.GetPixel(10, 2)" CURSOR ";",
         "16711680,16711680,16777215,9,2"},
        {"s.SetPenColor(0xFF0000); s.MoveTo(5, 5); s.LineTo(); x = s.GetPixel(3, 3)" CURSOR ";", "16711680,0,0"},
        {"s.SetPenColor(0xFF0000); s.Line(4, 4); x = s.GetPixel(2, 2)" CURSOR ";", "16711680,0,0"},
        {"s.SetPenColor(0xFF0000); s.MoveTo(6, 0); s.Line(, , 6, 19); x = s.GetPixel(6, 10);", "16711680"},
        // Fill before any SetFillColor fills black; the fill stops at the line.
        {"s.Line(0, 10, 19, 10); s.Fill(3, 3); x = s.GetPixel(3, 3) + \",\" + s.GetPixel(3, 15);",
         "0,16777215"},
        {"s.SetFillColor(0xFF); s.Fill(); x = s.GetPixel(19, 19);", "255"},
        {"s.SetPenColor(0xFF0000); s.Line(0, 0, 19, 0); s.SetFillColor(0xFF); s.Fill(0, 0, 0); x = s.GetPixel(5, 0) + \",\" + s.GetPixel(5, 1);",
         "255,16777215"},
        {"s.SetFillColor(0xFF); s.Fill(); s.SetBackgroundColor(0xFF0000); s.EraseRect(-5, -5, 10, 10);"
         " x = s.GetPixel(4, 4) + \",\" + s.GetPixel(5, 5);",
         "16711680,255"},
        {"s.SetFillColor(0xFF); s.Fill(); s.SetBackgroundColor(0xFF0000); s.EraseRect(); x = s.GetPixel(19, 19);",
         "16711680"},
        {"s.SetFillColor(0xFF); s.Fill(); s.EraseRect(30, 30); x = s.GetPixel(19, 19);", "255"},
    };
    Check(cases, sizeof cases / sizeof cases[0]);
}

TEST(SurfaceDrawing, PolygonsShapesAndTextWithoutADeviceContext)
{
    const Case cases[] = {
        {"p = New PointArray(2, 1.9, 2, 15.5, 3, 4, 12.7); s.DrawPolygon(p); x = 0" CURSOR ";",
         "0,15,12"},
        {"s.DrawPolygon(1, 2, 9, 3, 4, 8); x = 0" CURSOR ";", "0,9,8"},
        {"p = New PointArray(2, 3e10, -3e10); s.DrawPolygon(p); x = 0" CURSOR ";",
         "0,2147483647,-2147483648"},
        {"p = New PointArray(2); s.MoveTo(1, 2); s.DrawPolygon(p); x = 0" CURSOR ";", "0,1,2"},
        {"s.DrawPolygon(1, 2, 3);", "error 22"},
        {"p = New PointArray(3, 1, 2, 3); s.DrawPolygon(p);", "error 57"},
        {"t = New Surface(2, 2); s.DrawPolygon(t);", "error 53"},
        {"s.Ellipse(10, 12, 2, 3); x = 0" CURSOR ";", "0,10,12"},
        {"s.MoveTo(5, 6); s.Rectangle(, , 1, 1); x = 0" CURSOR ";", "0,5,6"},
#ifndef _WIN32
        // Without a device context DrawText draws and measures nothing.
        {"s.MoveTo(3, 4); s.DrawText(\"abc\"); x = 0" CURSOR ";", "0,3,4"},
        {"x = s.GetStringWidth(\"abc\") + s.GetStringHeight(\"abc\");", "0"},
#endif
        {"x = s.GetStringWidth(3);", "error 14"},
        {"x = s.GetStringHeight();", "error 14"},
    };
    Check(cases, sizeof cases / sizeof cases[0]);
}

TEST(SurfaceDrawing, PenAndDrawModeState)
{
    const Case cases[] = {
        {"s.SetDrawMode(10);", "error 24"},
        {"s.SetDrawMode(-1);", "error 24"},
        {"s.SetDrawMode(0, 0); x = 1;", "1"},
        {"s.SetFont(\"Courier\", 12); f = s.GetFont(); x = f != 0;", "1"},
        {"f = New Font(\"Times\", 20); s.SetFont(f); x = s.GetFont() == f;", "1"},
        {"s.Lock();", "error 37"},
        {"s.SetAutoRefresh(0); s.Lock(30, 30); s.Lock(0, 0, 4, 4); s.Unlock(); x = 1;", "1"},
    };
    Check(cases, sizeof cases / sizeof cases[0]);

    struct StateCase {
        const char* script;
        int32_t penSize, drawMode, drawModeParam;
    };
    const StateCase states[] = {
        {"s.SetPenSize(-3);", 0, 0, 0},
        {"s.SetPenSize();", 0, 0, 0},
        {"s.SetPenSize(7);", 7, 0, 0},
        {"s.SetDrawMode(BLENDING, 255);", 1, 1, 128},
        {"s.SetDrawMode(BLENDING, -1);", 1, 1, 128},
        {"s.SetDrawMode(BLENDING, 0);", 1, 1, 0},
        {"s.SetDrawMode(BLENDING, 100);", 1, 1, 50},
        {"s.SetDrawMode(ADD, 300);", 1, 9, 300},
        {"s.SetDrawMode(XOR); s.Clear();", 1, 0, 0},
    };
    StandInWindow window;
    RegisterSurfaceClass();
    for (const StateCase& c : states) {
        ScriptRun run = RunScript(std::string("s = New Surface(8, 8, 32); ") + c.script);
        ASSERT_EQ(run.code, 0) << c.script;
        CISurface* s = SurfaceOf(run, "s");
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->PenSize(), c.penSize) << c.script;
        EXPECT_EQ(s->DrawMode(), c.drawMode) << c.script;
        EXPECT_EQ(s->DrawModeParam(), c.drawModeParam) << c.script;
    }
}

// A pen wider than 1 reaches PenSize beyond the axis of lines and polygon outlines on every
// side, so that the whole stroke reaches the window; shapes keep to their rectangle. Sums of
// coordinates and pen sizes saturate.
TEST(SurfaceDrawing, WidePensRecordTheWholeStroke)
{
    struct RecordCase {
        const char* script;  // after a refresh of s = New Surface(200, 120, 32), refreshed by hand
        int32_t left, top, right, bottom;
    };
    const RecordCase cases[] = {
        {"s.SetPenSize(10); s.Line(20, 60, 180, 60);", 10, 50, 191, 71},
        {"s.Line(20, 60, 180, 60);", 20, 60, 181, 61},
        {"s.SetPenSize(10); s.MoveTo(180, 90); s.LineTo(20, 60);", 9, 49, 190, 100},
        {"s.SetPenSize(10); s.DrawPolygon(10, 10, 50, 10, 30, 40);", 0, 0, 61, 51},
        {"s.DrawPolygon(10, 10, 50, 10, 30, 40);", 10, 10, 51, 41},
        {"s.SetPenSize(10); s.Rectangle(10, 12, 50, 40);", 10, 12, 50, 40},
        {"s.SetPenSize(10); s.Ellipse(50, 40, 10, 12);", 10, 12, 50, 40},
        {"s.SetPenSize(10); s.Line(0, 60, 2147483647, 60);", -10, 50, INT32_MAX, 71},
        {"s.SetPenSize(10); p = New PointArray(2, 0, 0, 3e10, 5); s.DrawPolygon(p);", -10, -10, INT32_MAX, 16},
        {"s.SetDrawMode(BLENDING, 10); s.SetPenSize(10); s.SetPixel(-2147483648, 5);", INT32_MIN, -5,
         INT32_MIN + 10, 15},
    };
    StandInWindow window;
    ShownSurfaces shown;
    for (const RecordCase& c : cases) {
        ScriptRun run = RunScript(std::string("s = New Surface(200, 120, 32); s.SetAutoRefresh(0); s.Refresh(); ") + c.script);
        ASSERT_EQ(run.code, 0) << c.script << ": " << run.message;
        CISurface* s = SurfaceOf(run, "s");
        ASSERT_NE(s, nullptr);
        ASSERT_EQ(s->DirtyRects().Count(), 1) << c.script;
        const Rect r = s->DirtyRects().At(0);
        EXPECT_EQ(r.left, c.left) << c.script;
        EXPECT_EQ(r.top, c.top) << c.script;
        EXPECT_EQ(r.right, c.right) << c.script;
        EXPECT_EQ(r.bottom, c.bottom) << c.script;
        s->FlushDirtyRects(true);
    }
}
