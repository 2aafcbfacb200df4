// The Light class: construction, its members, the World's light finders and the lights of a
// 3DS file.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tests/scenefiles/SceneBytes.h"
#include "tests/script3d/Script3DRun.h"

#define WORLD "s = New Surface(64, 48, 32); w = New World(s); "

TEST(Light, ConstructionAndMembers)
{
    const ScriptCase cases[] = {
        {WORLD "l = New Light(w); x = (l.GetColor() == 0xFFFFFF) * 1000000 + l.GetRadius() * 1000 + l.GetIntensity();", "1100040"},
        {WORLD "l = New Light(w, 0xFF0000, 250, 90); x = (l.GetColor() == 0xFF0000) * 1000000 + l.GetRadius() * 1000 + l.GetIntensity();",
         "1250090"},
        // Left-out values keep their defaults; STATIC fixes the radius.
        {WORLD "l = New Light(w, , , , 0x89AF0001); l.SetRadius(300); x = l.GetRadius() * 1000 + l.GetIntensity();", "100040"},
        {WORLD "l = New Light(w, , , , 0x89AF0002); l.SetRadius(300); x = l.GetRadius();", "300"},
        {WORLD "l = New Light(w); l.SetIntensity(300); a = l.GetIntensity(); l.SetIntensity(-4); x = a * 10 + l.GetIntensity();", "2550"},
        {WORLD "l = New Light(w); l.SetIntensity(); l.SetRadius(); x = l.GetRadius() * 1000 + l.GetIntensity();", "100040"},
        {WORLD "l = New Light(w, 0x123456); l.SetColor(); x = l.GetColor();", "1193046"},
        {WORLD "l = New Light(w); l.SetColor(0xFF0000); x = l.GetColor();", "16711680"},
        {WORLD "p = New Position(w, 10, 20, 30); l = New Light(p, w); x = l.GetX() + l.GetY() + l.GetZ();", "60"},
        {WORLD "l = New Light(w); l.SetPosition(1, 2, 3); x = l.GetX() * 100 + l.GetY() * 10 + l.GetZ();", "123"},
        {WORLD "l = New Light(w); l.ShowBox(); a = l.IsBoxVisible(); l.HideBox(); x = a * 10 + l.IsBoxVisible();", "10"},
        {WORLD "l = New Light(w); x = l.STATIC == 0x89AF0001 && l.DYNAMIC == 0x89AF0002 && l.COLLISION_TYPE_SLIDE == 2;", "1"},
        {"l = New Light(); x = 1;", "error 50"},
        {WORLD "l = New Light(0xFF); x = 1;", "error 50"},
        {WORLD "l = New Light(w, s); x = 1;", "error 14"},
    };
    CheckScripts(cases);
}

// The World hands out the same Light objects by index, by name and after one of the same
// name; deleting the World deletes its lights.
TEST(Light, WorldFindersAndDeletion)
{
    const ScriptCase cases[] = {
        {WORLD "a = New Light(w); b = New Light(w); x = w.GetNLights() * 10 + (w.GetLight(0) == a) + (w.GetLight(1) == b);", "22"},
        {WORLD "a = New Light(w); a.SetName(\"Lamp\"); b = New Light(w); b.SetName(\"Lamp\");"
               "f = w.GetLight(\"lamp\"); x = (f == a) * 100 + (w.GetLight(f) == b) * 10 + (w.GetLight(b) == 0);", "111"},
        {WORLD "a = New Light(w); x = w.GetLight(5) == 0 && w.GetLight(-1) == 0;", "1"},
        {WORLD "a = New Light(w); Delete a; x = w.GetNLights();", "0"},
        {WORLD "a = New Light(w); Delete w; x = a == 0;", "1"},
    };
    CheckScripts(cases);
}

// A 3DS file's lights reach the script: a white Gouraud square at z 400 and two lights, a red
// one before it whose range covers it and a cyan one far off. The World counts both, reads
// their colours, places and radii back, and the red one tints the square.
TEST(Light, ThreeDsFileLights)
{
    {
        using Colour = ThreeDs::LightColour;
        ThreeDs f;
        // File axes: y is the depth.
        f.Mesh("Square", {-100, 400, -100, 100, 400, -100, 100, 400, 100, -100, 400, 100});
        f.Faces({0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2}).EndMesh();
        f.Light("Red", 0, 300, 10, 2.5f, 0x0000FF, Colour::Bytes);
        f.Light("Cyan", 5000, 9000, 0, 0.01f, 0xFFFF00, Colour::Floats);
        const std::vector<uint8_t> bytes = f.EndEditor().Bytes();
        std::ofstream("lt_lights.3ds", std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    ScriptRun run = Run3D("s = New Surface(64, 48, 32); w = New World(s); c = New Camera(w, s); x = w.Load(\"lt_lights.3ds\");"
                          "n = w.GetNLights(); a = w.GetLight(0); b = w.GetLight(1);"
                          "red = a.GetColor(); at = a.GetX() + \" \" + a.GetY() + \" \" + a.GetZ(); radius = a.GetRadius();"
                          "cyan = b.GetColor(); far = b.GetRadius(); m = w.GetMaterial(0); m.SetFlat(1); m.SetColor(0xFFFFFF);"
                          "o = w.GetObject(0); o.SetGouraud(1); c.Render(); p = s.GetPixel(32, 24);");
    std::remove("lt_lights.3ds");
    ASSERT_EQ(run.code, 0) << run.message;
    EXPECT_EQ(run.Global("n"), "2");
    EXPECT_EQ(run.Global("red"), std::to_string(0xFF0000));
    EXPECT_EQ(run.Global("at"), "0 10 300");
    EXPECT_EQ(run.Global("radius"), "250");
    EXPECT_EQ(run.Global("cyan"), std::to_string(0x00FFFF));
    EXPECT_EQ(run.Global("far"), "1");
    const uint32_t p = uint32_t(std::stoul(run.Global("p")));
    const int r = int(p >> 16 & 0xFF), g = int(p >> 8 & 0xFF), b = int(p & 0xFF);
    EXPECT_GE(r, g + 40) << std::hex << p;
    EXPECT_GE(r, b + 40) << std::hex << p;
}
