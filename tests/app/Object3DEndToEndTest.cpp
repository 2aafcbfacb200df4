// End to end: a packed program builds an Object of two quads (one red, one with a Pictures-bank
// texture) and a Blob with another bank texture in front of a Camera, clones the Object lower
// down, and reads the window's pixels after the software renderer drew the frame; then it appends two mesh frames that move the red quad and
// plays them, and reads the quad at its new place. A Zone around the camera holds it.
#include "core/ContainerFormat.h"
#include "tests/app/PackedPlayer.h"
#include "tests/core/AppModels.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <sstream>
#include <string>

namespace {

constexpr uint32_t kRed = 0xFF0000, kBlue = 0x0000FF, kGreen = 0x00FF00, kYellow = 0xFFFF00;

// A 16 x 16 picture at 32 bits of one colour.
Pack::ElementModel Plain(const char* name, uint32_t color)
{
    return MakePicture(name, 16, [color](uint32_t, uint32_t) { return color; });
}

// At depth 400 a unit spans about 1.5 pixels of the 320 x 240 view: the red quad's centre
// (-70, 40) falls at (56, 60), the textured one's (70, 40) at (264, 60), the clone's red quad
// 90 lower at (56, 195), the red quad moved 80 to the right at (175, 60), and the blob at the
// centre of the view at (160, 120).
std::string Script()
{
    return "Display.SetDisplayInterface(Display.SOFTWARE);\n"
           "win = New Window('Objects end to end', 320, 240, 10, 10);\n"
           "w = New World(win); c = New Camera(w, win); c.SetBackgroundColor(0x00FF00);\n"
           "w.SetBackFacesCulling(0);\n"
           "red = New Material(w, 0xFF0000); red.SetFlat(1);\n"
           "t = New Texture(w, 'Blue.bmp'); tex = New Material(w); tex.SetTexture(t); tex.SetMapped(1);\n"
           "Function Quads(obj, dx) {\n"
           "  obj.AddPolygon(-100 + dx, 10, 0, -40 + dx, 10, 0, -40 + dx, 70, 0, -100 + dx, 70, 0);\n"
           "  obj.AddPolygon(40, 10, 0, 100, 10, 0, 100, 70, 0, 40, 70, 0);\n"
           "  obj.ReplacePolygonMaterial(red, 0); obj.ReplacePolygonMaterial(tex, 1);\n"
           "}\n"
           "o = New Object(w, 'Panel'); Quads(o, 0); o.SetPosition(0, 0, 400);\n"
           "k = o.Clone(0, -90, 400);\n"
           "yt = New Texture(w, 'Yellow.bmp'); ym = New Material(w); ym.SetTexture(yt); ym.SetMapped(1);\n"
           "b = New Blob(w, 0, 0, 400, ym, 30, 30);\n"
           "z = New Zone(w, c, 10, 20);\n"
           "Program.Wait(300);\n"
           "r = New File(); r.Create(D + '/result.txt');\n"
           "r.WriteLn(win.GetPixel(56, 60) + ' ' + win.GetPixel(264, 60) + ' ' + win.GetPixel(56, 195) + ' ' +"
           " win.GetPixel(2, 2) + ' ' + z.IsIn(c) + ' ' + w.GetNObjects() + ' ' + o.GetNPolygons() + ' ' +"
           " win.GetPixel(160, 120)); r.Close();\n"
           "f = New Object(w); Quads(f, 40); g = New Object(w); Quads(g, 80);\n"
           "o.AppendObjectAsMeshFrame(f); o.AppendObjectAsMeshFrame(g);\n"
           "o.SetAnimMode(2); o.AddAnimDefinition('Move', 0, 2, 0, 0, 100, 100); o.PlayAnim('Move', 100);\n"
           "Program.Wait(500);\n"
           "r = New File(); r.Create(D + '/moved.txt');\n"
           "r.WriteLn(win.GetPixel(175, 60) + ' ' + win.GetPixel(56, 60) + ' ' + win.GetPixel(56, 195) + ' ' +"
           " o.GetFrame() + ' ' + o.GetNMeshFrames()); r.Close();\n"
           "Program.End();\n";
}

}  // namespace

TEST(Object3DEndToEnd, QuadsCloneAndMeshFramesInTheWindow)
{
    PackedRun run("packed_object3d", Script(),
                  {MakeBank(ContainerFormat::kBankPictures, "Pictures", {Plain("Blue", kBlue), Plain("Yellow", kYellow)})});
    ASSERT_TRUE(run.Player().Started());
    if (!run.WaitFor("result.txt"))
        FAIL() << "the application never reported: " << run.Player().Finish();
    ASSERT_TRUE(run.WaitFor("moved.txt")) << run.Player().Finish();
    Sleep(300);
    std::istringstream result(run.Read("result.txt"));
    uint32_t redQuad = 0, textured = 0, clone = 0, corner = 0, blob = 0;
    int inZone = 0, objects = 0, polygons = 0;
    result >> redQuad >> textured >> clone >> corner >> inZone >> objects >> polygons >> blob;
    EXPECT_TRUE(NearColor(redQuad, kRed, 2)) << std::hex << redQuad;
    EXPECT_TRUE(NearColor(textured, kBlue, 2)) << std::hex << textured;
    EXPECT_TRUE(NearColor(clone, kRed, 2)) << std::hex << clone;
    EXPECT_EQ(corner, kGreen);
    EXPECT_EQ(inZone, 1);
    EXPECT_EQ(objects, 2);
    EXPECT_EQ(polygons, 2);
    EXPECT_TRUE(NearColor(blob, kYellow, 2)) << std::hex << blob;

    std::istringstream moved(run.Read("moved.txt"));
    uint32_t atNewPlace = 0, atOldPlace = 0, cloneAfter = 0;
    int frame = -1, frames = 0;
    moved >> atNewPlace >> atOldPlace >> cloneAfter >> frame >> frames;
    EXPECT_TRUE(NearColor(atNewPlace, kRed, 2)) << std::hex << atNewPlace;
    EXPECT_EQ(atOldPlace, kGreen) << std::hex << atOldPlace;
    // The clone keeps its own frame 0.
    EXPECT_TRUE(NearColor(cloneAfter, kRed, 2)) << std::hex << cloneAfter;
    EXPECT_EQ(frame, 2);
    EXPECT_EQ(frames, 3);
    EXPECT_EQ(run.Player().Finish(), "");
    EXPECT_EQ(run.Player().ExitCode(), 0u);
}
