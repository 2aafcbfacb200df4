// The picture members of the Surface class on memory surfaces: copy, stretch, scroll, mirror,
// recolour and rotate, saving and loading through the image filters (files and Binary
// objects), and their errors.
#include "core/InterpretorServices.h"
#include "surface/filters/ImageFltManager.h"
#include "system/CIBinary.h"
#include "tests/core/ScriptRun.h"
#include "tests/ui/SurfaceFixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

struct Case {
    const char* script;    // statements after s = New Surface(20, 20, 32), leaving x
    const char* expected;  // x as text, or "error N"
};

// Runs the cases with the image filters installed; $ in a script stands for a scratch path,
// named with a ':' so that the container takes it as it is.
void Check(const Case* cases, size_t count)
{
    StandInWindow window;
    RegisterSurfaceClass();
    RegisterBinaryClass();
    CImageFltManager filters;
    ASSERT_EQ(filters.CreateFilters(nullptr), 0);
    // The test keeps the filters: shutdown gives them back to nothing.
    InterpretorServices services = {};
    services.deleteImageFilters = [](CImageFltManager*) {};
    SetInterpretorServices(&services);
    // One scratch file per test: ctest runs the tests of this file side by side.
    const std::string scratch = testing::TempDir() + "pic:surface_picture_" +
                                testing::UnitTest::GetInstance()->current_test_info()->name();
    for (size_t i = 0; i < count; ++i) {
        std::string script = std::string("s = New Surface(20, 20, 32); ") + cases[i].script;
        for (size_t at; (at = script.find('$')) != std::string::npos;)
            script.replace(at, 1, scratch);
        ScriptRun run = RunScript(script, "", nullptr,
                                  [&](CInterpretor& in) { in.SetImageFilters(&filters); });
        const std::string actual = run.code ? "error " + std::to_string(run.code) : run.Global("x");
        EXPECT_EQ(actual, cases[i].expected) << cases[i].script;
    }
    SetInterpretorServices(nullptr);
    std::remove((scratch + ".bmp").c_str());
    std::remove((scratch + ".png").c_str());
}

} // namespace

TEST(SurfacePicture, CopyStretchScrollMirrorRecolourRotate)
{
    const Case cases[] = {
        {"t = New Surface(4, 4, 32); t.Clear(0xFF00); s.Copy(t, 2, 3);"
         " x = s.GetPixel(2, 3) + \",\" + s.GetPixel(5, 6) + \",\" + s.GetPixel(6, 3);",
         "65280,65280,16777215"},
        {"t = New Surface(4, 4, 32); t.Clear(0xFF00); s.Copy(t); x = s.GetPixel(8, 8) + \",\" + s.GetPixel(7, 7);",
         "65280,16777215"},
        {"t = New Surface(4, 4, 32); t.Clear(0xFF00); s.Copy(t, 20, 0); x = s.GetPixel(19, 0);", "16777215"},
        {"t = New Surface(4, 4, 32); t.Clear(0xFF00); s.Copy(t, 0, 0, 4, 0); x = s.GetPixel(0, 0);", "16777215"},
        {"t = New Surface(4, 4, 32); t.Clear(0xFF00); s.Copy(t, 0, 0, 0, 0, 1, 1);"
         " x = s.GetPixel(0, 0) + \",\" + s.GetPixel(1, 0);",
         "65280,16777215"},
        {"s.SetPixel(0, 0, 0xFF0000); s.Copy(s, 1, 1); x = s.GetPixel(1, 1);", "16711680"},
        {"t = New Surface(4, 4, 32); s.Copy(t, 1);", "error 21"},
        {"s.Copy(5);", "error 14"},
        {"t = New Surface(4, 4, 32); t.Clear(0xFF00); s.Stretch(t); x = s.GetPixel(19, 19) + \",\" + s.GetPixel(0, 0);",
         "65280,65280"},
        {"t = New Surface(4, 4, 32); t.Clear(0xFF00); s.Stretch(t, 0, 0, 10, 10);"
         " x = s.GetPixel(9, 9) + \",\" + s.GetPixel(10, 10);",
         "65280,16777215"},
        {"t = New Surface(4, 4, 32); t.Clear(0xFF00); t.SetPixel(0, 0, 0xFF); s.Stretch(t, 0, 0, 8, 8, 0, 0, 1, 1);"
         " x = s.GetPixel(7, 7);",
         "255"},
        {"t = New Surface(4, 4, 32); s.Stretch(t, 1, 2);", "error 21"},
        // Scrolling the whole surface up by 10: the bottom rows keep their pixels.
        {"s.SetPixel(5, 15, 0xFF0000); s.Scroll(0, 0, 20, 20, 0, -10);"
         " x = s.GetPixel(5, 5) + \",\" + s.GetPixel(5, 15);",
         "16711680,16711680"},
        // Scroll(0, -10) is a rectangle at y -10 that does not move.
        {"s.SetPixel(5, 15, 0xFF0000); s.Scroll(0, -10); x = s.GetPixel(5, 5) + \",\" + s.GetPixel(5, 15);",
         "16777215,16711680"},
        {"s.SetPixel(5, 5, 0xFF0000); s.Scroll(10, 10, -10, -10, 2, 0); x = s.GetPixel(7, 5);", "16711680"},
        {"s.SetPixel(0, 3, 0xFF0000); s.ReverseX(); x = s.GetPixel(19, 3);", "16711680"},
        {"s.SetPixel(3, 0, 0xFF0000); s.ReverseY(); x = s.GetPixel(3, 19);", "16711680"},
        {"s.SetPixel(2, 2, 0xFF0000); s.ReverseX(0, 0, 10, 10); x = s.GetPixel(7, 2);", "16711680"},
        {"s.SetPixel(2, 2, 0xFF0000); s.ReplaceColor(0xFF0000, 0xFF); x = s.GetPixel(2, 2) + \",\" + s.GetPixel(3, 3);",
         "255,16777215"},
        {"r = New Surface(20, 10, 32); r.Rotate(1.5707964); x = r.GetPixelWidth() + \"x\" + r.GetPixelHeight();",
         "10x20"},
        {"r = New Surface(20, 10, 32); r.Rotate(); x = r.GetPixelWidth() + \"x\" + r.GetPixelHeight();", "20x10"},
    };
    Check(cases, sizeof cases / sizeof cases[0]);
}

TEST(SurfacePicture, SaveAndLoadThroughTheFilters)
{
    const Case cases[] = {
        {"s.Clear(0xFF); s.SetPixel(3, 4, 0xFF0000); a = s.SaveImage(\"$.bmp\");"
         " t = New Surface(20, 20, 32); b = t.LoadImage(\"$.bmp\"); x = a + \",\" + b + \",\" + t.GetPixel(3, 4) + \",\" + t.GetPixel(0, 0);",
         "1,1,16711680,255"},
        {"s.Clear(0xFF); a = s.SaveImage(\"$.png\", Surface.PNG); t = New Surface(40, 40, 32); b = t.LoadImage(\"$.png\", 1, 2);"
         " x = a + \",\" + b + \",\" + t.GetPixel(1, 2) + \",\" + t.GetPixel(0, 0) + \",\" + t.GetPixel(20, 21) + \",\" + t.GetPixel(21, 22);",
         "1,1,255,16777215,255,16777215"},
        // Centred, and stretched.
        {"s.Clear(0xFF); s.SaveImage(\"$.bmp\"); t = New Surface(40, 40, 32); t.LoadImage(\"$.bmp\");"
         " x = t.GetPixel(10, 10) + \",\" + t.GetPixel(9, 9) + \",\" + t.GetPixel(29, 29) + \",\" + t.GetPixel(30, 30);",
         "255,16777215,255,16777215"},
        {"s.Clear(0xFF); s.SaveImage(\"$.bmp\"); t = New Surface(40, 40, 32); t.LoadImage(\"$.bmp\", 0, 0, 40, 40);"
         " x = t.GetPixel(39, 39);",
         "255"},
        {"s.Clear(0xFF); s.SaveImage(\"$.bmp\"); t = New Surface(40, 40, 32); t.LoadImage(\"$.bmp\", Surface.AUTOSIZE);"
         " x = t.GetPixelWidth() + \",\" + t.GetPixel(0, 0);",
         "20,255"},
        // Flags do not count: a name, x, y and a flag is a count of 3.
        {"s.Clear(0xFF); s.SaveImage(\"$.bmp\"); t = New Surface(40, 40, 32); x = t.LoadImage(\"$.bmp\", 5, Surface.USEIMAGEDEPTH, 5);",
         "1"},
        {"x = s.LoadImage(\"$.bmp\", 1, 2, 3, 4, 5, 6, 7);", "error 21"},
        {"s.SaveImage(\"$.bmp\"); x = s.LoadImage(\"$.bmp\", 1);", "error 21"},
        {"x = s.LoadImage(\"\");", "error 29"},
        {"x = s.LoadImage();", "error 29"},
        {"x = s.LoadImage(\"$.none\");", "error 9"},
        {"x = s.SaveImage(\"\");", "error 29"},
        // A Surface made from an image file takes its size, and with USEIMAGEDEPTH its depth.
        {"s.Clear(0xFF); s.SetPixel(3, 4, 0xFF0000); s.SaveImage(\"$.bmp\"); t = New Surface(\"$.bmp\", Surface.USEIMAGEDEPTH);"
         " x = t.GetPixelWidth() + \",\" + t.GetPixelHeight() + \",\" + t.GetDepth() + \",\" + t.GetPixel(3, 4) + \",\" + t.GetPixel(0, 0);",
         "20,20,32,16711680,255"},
        {"t = New Surface(\"$.none\");", "error 9"},
        {"t = New Surface(\"\", 4, 4);", "error 29"},
        {"x = s.SaveImage(\"$.bmp\", 0x20202020);", "0"},
        // A Binary holding the bytes of a PNG.
        {"s.Clear(0xFF00); s.SaveImage(\"$.png\", Surface.PNG); b = New Binary(); b.LoadData(\"$.png\");"
         " t = New Surface(20, 20, 32); y = t.LoadImage(b, 0, 0); x = y + \",\" + t.GetPixel(5, 5);",
         "1,65280"},
        {"b = New Binary(); b.AllocateData(10); x = s.LoadImage(b);", "0"},
        // A 16-bit surface is written as 24 bits and reads back the same.
        {"r = New Surface(8, 8, 16); r.Clear(0xF800F8); r.SaveImage(\"$.bmp\"); t = New Surface(8, 8, 32);"
         " t.LoadImage(\"$.bmp\", Surface.USEIMAGEDEPTH); x = t.GetPixel(1, 1);",
         "16253176"},
    };
    Check(cases, sizeof cases / sizeof cases[0]);
}
