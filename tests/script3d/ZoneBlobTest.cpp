// The Zone and Blob classes: where and how large they are made, their members, the World's
// finders and their end with the World or the Material.
#include <gtest/gtest.h>

#include "tests/script3d/Script3DRun.h"

#include "core/ClassRegistry.h"
#include "engine3d/L3DBlob.h"
#include "script3d/CIBlob.h"

// The setup macros are string literals, so the compiler joins them to the script text that
// follows. Every script that starts with this one finds its Surface in s and its World in w.
#define WORLD "s = New Surface(64, 48, 32); w = New World(s); "
// A second World v on its own Surface. The Blob cases use it to pass a Material or Texture that
// belongs to another World than the blob's, which must end in error 117 or 118.
#define OTHER "t = New Surface(8, 8, 32); v = New World(t); "
// The Camera stands at three different coordinates, none of them 0, so a Zone that takes its place
// from the Camera can be told from one left at the origin, and swapped axes would show.
#define CAMERA WORLD "c = New Camera(w, s); c.SetPosition(5, 6, 7); "

TEST(Zone, SizesPlaceAndMembers)
{
    // Most scripts pack several answers into x by decimal weight. In the first, 100 * 10000 + 100
    // * 100 + 100 + 1 gives 1010101: each side is 100 and the Zone lies at the origin. SetSize(40)
    // gives 410100, so one argument changes the width alone. Error cases still end in x = 1, so a
    // script that runs past the bad call yields 1 and not the expected error.
    const ScriptCase cases[] = {
        {WORLD "z = New Zone(w); x = z.GetWidth() * 10000 + z.GetHeight() * 100 + z.GetDepth() + (z.GetX() == 0 && z.GetY() == 0 && z.GetZ() == 0);", "1010101"},
        {CAMERA "z = New Zone(w, c, 10, 20); x = z.GetWidth() * 1000000 + z.GetHeight() * 1000 + z.GetDepth()"
                " + (z.GetX() == 5 && z.GetY() == 6 && z.GetZ() == 7) * 100000000;", "110020100"},
        {WORLD "z = New Zone(w, 1, 2, 3, 4, 6, 8); x = z.GetX() * 100000 + z.GetY() * 10000 + z.GetZ() * 1000 + z.GetWidth() * 100 + z.GetHeight() * 10 + z.GetDepth();", "123468"},
        {"z = New Zone(3); x = 1;", "error 54"},
        {WORLD "m = New Material(w); z = New Zone(w, m, 10); x = 1;", "error 18"},
        {WORLD "z = New Zone(w); z.SetSize(40); x = z.GetWidth() * 10000 + z.GetHeight() * 100 + z.GetDepth();", "410100"},
        {WORLD "z = New Zone(w); z.SetSize(1, 2, 3, 4); x = 1;", "error 13"},
        {WORLD "z = New Zone(w, 0, 0, 0, 10, 10, 10); x = z.IsIn(1, 1, 1) * 10 + z.IsIn(40, 0, 0);", "10"},
        {CAMERA "z = New Zone(w, c); x = z.IsIn(c);", "1"},
        // The World hands back the same Zone.
        {WORLD "z = New Zone(w, 0, 0, 0, 5); n = New Zone(w); x = (w.GetZone(0) == z) * 100 + (w.GetZone(1) == n) * 10 + w.GetNZones();", "112"},
        {WORLD "z = New Zone(w); z.SetName(\"Gate\"); x = w.GetZone(\"gate\") == z;", "1"},
        {WORLD "z = New Zone(w); Delete z; x = w.GetNZones() * 10 + w.GetZone(0);", "0"},
        {WORLD "z = New Zone(w); Delete w; x = z == 0;", "1"},
        // A Zone is no place for the shared members: 47, and a Camera sees no zone: 109.
        {WORLD "z = New Zone(w); o = w.CreateBrick(); o.GetDistance(z); x = 1;", "error 47"},
        {CAMERA "z = New Zone(w); c.GetVisibility(z); x = 1;", "error 109"},
    };
    CheckScripts(cases);
}

TEST(Blob, MakingAndMembers)
{
    // The first result, 11110, reads as place, Material, one blob in the World, Y axis moving and
    // X axis not, which pins the default axes. In the axis case a is 100 after the two switches,
    // and 100 * 10 + 1 gives 1001 once Z is on. Error 14 covers wrong kinds and wrong mixes of
    // arguments, such as three numbers or two strings after the Material.
    const ScriptCase cases[] = {
        {WORLD "m = New Material(w); b = New Blob(w, 1, 2, 3, m); x = (b.GetX() == 1 && b.GetY() == 2 && b.GetZ() == 3) * 10000"
               " + (b.GetMaterial() == m) * 1000 + w.GetNBlobs() * 100 + b.IsAxisMovingY() * 10 + b.IsAxisMovingX();", "11110"},
        {WORLD "m = New Material(w); b = New Blob(w, 0, 0, 0, m, 50, 20, \"Tree\"); x = b.GetName();", "Tree"},
        {WORLD "m = New Material(w); b = New Blob(w, 0, 0, 0, m, 50, 20, 30); x = 1;", "error 14"},
        {WORLD "m = New Material(w); b = New Blob(w, 0, 0, 0, m, \"A\", \"B\"); x = 1;", "error 14"},
        {WORLD "b = New Blob(w); x = 1;", "error 14"},
        {WORLD "m = New Material(w); b = New Blob(3, 0, 0, 0, m); x = 1;", "error 54"},
        {WORLD "b = New Blob(w, 0, 0, 0, \"\"); x = 1;", "error 14"},
        {WORLD OTHER "m = New Material(v); b = New Blob(w, 0, 0, 0, m); x = 1;", "error 117"},
        {WORLD OTHER "k = New Texture(v, 8, 8); b = New Blob(w, 0, 0, 0, k); x = 1;", "error 118"},
        // A Texture gets a new Material; a Surface a new Texture and Material.
        {WORLD "k = New Texture(w, 8, 8); b = New Blob(w, 0, 0, 0, k); x = (b.GetTexture() == k) * 10 + (b.GetMaterial().GetName() == \"Material\");", "11"},
        {WORLD "p = New Surface(8, 8, 32); b = New Blob(w, 0, 0, 0, p); x = b.GetTexture().GetSurface() == p;", "1"},
        // Axis switches: only X left; Z without argument switches on.
        {WORLD "m = New Material(w); b = New Blob(w, 0, 0, 0, m); b.SetAxisMovingY(0); b.SetAxisMovingX(1);"
               "a = b.IsAxisMovingX() * 100 + b.IsAxisMovingY() * 10 + b.IsAxisMovingZ(); b.SetAxisMovingZ(); x = a * 10 + b.IsAxisMovingZ();", "1001"},
        {WORLD "m = New Material(w); b = New Blob(w, 0, 0, 0, m); b.SetAxisMovingX(2); x = 1;", "error 14"},
        {WORLD "m = New Material(w); b = New Blob(w, 0, 0, 0, m); b.SetWidth(\"wide\"); x = 1;", "error 14"},
        {WORLD "m = New Material(w); n = New Material(w); b = New Blob(w, 0, 0, 0, m); b.SetImage(n); x = b.GetMaterial() == n;", "1"},
        {WORLD "m = New Material(w); b = New Blob(w, 0, 0, 0, m); b.SetImage(w); x = 1;", "error 14"},
        {WORLD "m = New Material(w); b = New Blob(w, 0, 0, 0, m); x = (w.GetBlob(0) == b) * 10 + (w.GetBlob(1) == 0);", "11"},
        // Deleting the Material deletes the blob; deleting the blob leaves the Material.
        {WORLD "m = New Material(w); b = New Blob(w, 0, 0, 0, m); Delete m; x = (b == 0) * 10 + w.GetNBlobs();", "10"},
        {WORLD "m = New Material(w); b = New Blob(w, 0, 0, 0, m); Delete b; x = (m != 0) * 10 + w.GetNBlobs();", "10"},
        {WORLD "m = New Material(w); b = New Blob(w, 0, 0, 0, m); Delete w; x = b == 0;", "1"},
    };
    CheckScripts(cases);
}

// The engine blob's size: 10 x 10 without numbers, the given ones otherwise; SetWidth and
// SetHeight change one of them.
TEST(Blob, Sizes)
{
    struct Case {
        // A fragment and not a whole script: it lands inside the parentheses of New Blob, right
        // after the Material.
        const char* script;
        int32_t width, height;
    };
    // A fragment starting with a comma adds arguments to New Blob. One starting with a closing
    // parenthesis ends that call and leaves a setter open, which the common tail closes: the
    // fourth becomes New Blob(w, 0, 0, 0, m); b.SetWidth(30.5); x = 1; and its fraction is
    // expected to be dropped, giving 30.
    const Case cases[] = {
        {"", 10, 10},
        {", 50, 20", 50, 20},
        {", 50", 50, 10},
        {"); b.SetWidth(30.5", 30, 10},
        {"); b.SetHeight(7", 10, 7},
    };
    for (const Case& c : cases) {
        ScriptRun run = Run3D(std::string(WORLD "m = New Material(w); b = New Blob(w, 0, 0, 0, m") + c.script + "); x = 1;");
        // The script must have run to its end before its blob is looked up. An ASSERT leaves the
        // whole test, so later sizes are not tried after a failure here, while the EXPECTs below
        // let the loop go on.
        ASSERT_EQ(Outcome(run), "1") << c.script;
        // The script makes a single Blob, so the first one of the class is the one to measure. The
        // cast is unchecked and relies on the class number.
        auto* blob = static_cast<CIBlob*>(run.interpretor->FirstObjectOfClass(CLASS_Blob));
        ASSERT_NE(blob, nullptr);
        ASSERT_NE(blob->Engine(), nullptr);
        EXPECT_EQ(blob->Engine()->width, c.width) << c.script;
        EXPECT_EQ(blob->Engine()->height, c.height) << c.script;
    }
}
