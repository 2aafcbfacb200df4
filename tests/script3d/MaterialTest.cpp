// The Material class: colours across the red/blue exchange, opacity in percent, texture
// intensity, flags, collision, the world's finder, the texture-coordinate animation on the
// fake clock, and shifted and edge texels as the software renderer draws them.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "core/ClassRegistry.h"
#include "engine3d/L3DObject.h"
#include "engine3d/L3DWorld.h"
#include "engine3d/LMaterial.h"
#include "engine3d/LPolygon.h"
#include "script3d/CIMaterial.h"
#include "tests/script3d/Script3DRun.h"

#include <memory>

#define WORLD "s = New Surface(64, 48, 32); w = New World(s); "

TEST(Material, MembersAndFinder)
{
    const ScriptCase cases[] = {
        {WORLD "m = New Material(w); x = m.GetColor();", "16776960"},
        {WORLD "m = New Material(w, 0x0000FF); x = m.GetColor();", "255"},
        {WORLD "m = New Material(w); m.SetColor(0x112233); x = m.GetColor();", "1122867"},
        {"m = New Material(3); x = 1;", "error 54"},
        {WORLD "m = New Material(w); m.SetSemiTransparency(50); x = m.GetSemiTransparency();", "50"},
        {WORLD "m = New Material(w); m.SetSemiTransparency(0); x = m.GetSemiTransparency();", "1"},
        {WORLD "m = New Material(w); m.SetSemiTransparency(100); x = m.GetSemiTransparency();", "100"},
        {WORLD "m = New Material(w); m.SetSemiTransparency(150); x = m.GetSemiTransparency();", "100"},
        {WORLD "m = New Material(w); m.SetSemiTransparency(); x = m.GetSemiTransparency();", "50"},
        {WORLD "m = New Material(w); m.SetTextureIntensity(1, 30); x = m.GetTextureIntensity(1) > 29.99 && m.GetTextureIntensity(1) < 30.01;", "1"},
        {WORLD "m = New Material(w); x = m.GetTexture(2);", "0"},
        {WORLD "m = New Material(w); m.EnableCollision(0); m.EnableCollision(); x = m.IsCollisionEnabled();", "1"},
        {WORLD "m = New Material(w); m.EnableCollision(2); x = 1;", "error 14"},
        {WORLD "m = New Material(w); m.SetMetal(); x = m.IsMetal() * 10 + m.IsNormal();", "10"},
        {WORLD "m = New Material(w); m.Hide(); a = m.IsVisible(); m.Show(); x = a * 10 + m.IsVisible();", "1"},
        {WORLD "m = New Material(w); m.SetWireFrame(); m.SetFlat(0); x = m.IsWireFrame() * 10 + m.IsFlat();", "10"},
        {WORLD "m = New Material(w, \"Stone (wet)\"); x = w.GetMaterial(\"Stone (wet)\") == m;", "1"},
        {WORLD "m = New Material(w); x = w.GetMaterial(w.GetNMaterials() - 2) == m;", "1"},
        {WORLD "d = w.GetMaterial(0); x = d == w.GetMaterial(0);", "1"},
        {WORLD "m = New Material(w); m.SetName(\"Glass\"); x = m.GetName();", "Glass"},
        // The brick's polygons use the default material: shown blue, then red once it changes.
        {WORLD "c = New Camera(w, s); b = w.CreateBrick(100, 100, 100); b.SetPosition(0, 0, 400);"
               "w.GetMaterial(0).SetColor(0xFF0000); c.Render(); x = s.GetPixel(32, 24);", "16711680"},
    };
    CheckScripts(cases);
}

// AnimUV(1, 0) for 1000 ms shifts u by 50 (one unit every 20 ms, the tick list running every
// 50 ms); without arguments the shifting stops.
TEST(Material, AnimUVShiftsOnTheTickList)
{
    ScriptRun run = Run3D(WORLD "p = w.CreatePlane(); m = w.GetMaterial(0); m.AnimUV(1, 0); Program.Wait(1000);"
                                "m.AnimUV(); Program.Wait(500);");
    ASSERT_EQ(run.code, 0) << run.message;
    auto* material = static_cast<CIMaterial*>(run.interpretor->FirstObjectOfClass(CLASS_Material));
    ASSERT_NE(material, nullptr);
    L3DWorld* world = material->Engine()->world;
    std::unique_ptr<L3DObject> fresh(L3DObject::CreatePlane(world, 100, 50, 1, 1));
    auto* shifted = static_cast<LPolygon*>(world->GetObjectAt(0)->GetPolygonList()->head->data);
    auto* original = static_cast<LPolygon*>(fresh->GetPolygonList()->head->data);
    EXPECT_NEAR(shifted->uvs[0] - original->uvs[0], 50.0f, 2.5f);
    EXPECT_FLOAT_EQ(shifted->uvs[1], original->uvs[1]);
}

namespace {

// A 64 x 48 view of a plane that fills most of it (x 8 to 56, y 6 to 42), mapped once with a
// 4 x 4 texture of four quadrants: red, blue on top, yellow, magenta below.
const char* const kQuadrantPlane =
    "s = New Surface(64, 48, 32); w = New World(s); c = New Camera(w, s); c.SetBackgroundColor(0x00FF00);"
    "w.SetBackFacesCulling(0);"
    "q = New Surface(4, 4, 32); q.Clear(0xFF0000);"
    "For (y = 0; y < 4; y++) { For (x = 0; x < 4; x++) {"
    "  If (x >= 2 && y < 2) { q.SetPixel(x, y, 0x0000FF); } If (x < 2 && y >= 2) { q.SetPixel(x, y, 0xFFFF00); }"
    "  If (x >= 2 && y >= 2) { q.SetPixel(x, y, 0xFF00FF); } } }"
    "t = New Texture(w, q); m = New Material(w); m.SetTexture(t); m.SetMapped(1);"
    "p = w.CreatePlane(60, 45); p.ReplacePolygonMaterial(m); p.SetPosition(0, 0, 150);";

// The colours of one row (or column) of the view, left to right (top to bottom), as text.
std::string ReadLine(const char* script, bool column, int at)
{
    std::string s = std::string(kQuadrantPlane) + script + "c.Render(); x = \"\";";
    s += column ? "For (i = 0; i < 48; i++) { x = x + s.GetPixel(" + std::to_string(at) + ", i) + \" \"; }"
                : "For (i = 0; i < 64; i++) { x = x + s.GetPixel(i, " + std::to_string(at) + ") + \" \"; }";
    ScriptRun run = Run3D(s);
    EXPECT_EQ(run.code, 0) << run.message;
    return Outcome(run);
}

// The runs of one colour along the line, background runs left out: "first second ...".
std::vector<uint32_t> Runs(const std::string& line)
{
    std::vector<uint32_t> runs;
    std::istringstream in(line);
    uint32_t c;
    while (in >> c)
        if (c != 0x00FF00 && (runs.empty() || runs.back() != c))
            runs.push_back(c);
    return runs;
}

}  // namespace

// Drawn by the software renderer, a plane mapped once shows each quadrant of its texture up to
// its edges, with no texel of the opposite edge along the right and bottom ones; ShiftUV (which
// AnimUV calls on the tick list) by half the texture shows the right half on the left, as the
// other renderers draw it, and whole turns leave the picture as it was.
TEST(Material, SoftwareRendererShiftsAndClampsTextures)
{
    constexpr uint32_t kRed = 0xFF0000, kBlue = 0x0000FF, kYellow = 0xFFFF00, kMagenta = 0xFF00FF;
    struct Case {
        const char* name;
        const char* script;
        bool column;
        int at;
        std::vector<uint32_t> runs;
    };
    const Case cases[] = {
        {"top row", "", false, 14, {kRed, kBlue}},
        {"bottom row", "", false, 34, {kYellow, kMagenta}},
        {"left column", "", true, 16, {kRed, kYellow}},
        {"right column", "", true, 48, {kBlue, kMagenta}},
        {"shifted by half", "m.ShiftUV(0.5, 0);", false, 14, {kBlue, kRed}},
        {"shifted down by half", "m.ShiftUV(0, 0.5);", true, 16, {kYellow, kRed}},
        {"shifted back", "m.ShiftUV(0.5, 0); m.ShiftUV(-0.75, 0); m.ShiftUV(0.25, 0);", false, 14, {kRed, kBlue}},
        {"shifted by whole turns", "m.ShiftUV(3, -2);", false, 34, {kYellow, kMagenta}},
        // Three times across and down: the texture's right and bottom edges end the plane.
        {"tiled, top row", "t.SetTiling(3, 3);", false, 9, {kRed, kBlue, kRed, kBlue, kRed, kBlue}},
        {"tiled, bottom row", "t.SetTiling(3, 3);", false, 39, {kYellow, kMagenta, kYellow, kMagenta, kYellow, kMagenta}},
        {"tiled, left column", "t.SetTiling(3, 3);", true, 10, {kRed, kYellow, kRed, kYellow, kRed, kYellow}},
        {"tiled, right column", "t.SetTiling(3, 3);", true, 54, {kBlue, kMagenta, kBlue, kMagenta, kBlue, kMagenta}},
    };
    for (const Case& c : cases) {
        const std::vector<uint32_t> runs = Runs(ReadLine(c.script, c.column, c.at));
        EXPECT_EQ(runs, c.runs) << c.name;
    }
}
