// The Light class: construction, its members and the World's light finders.
#include <gtest/gtest.h>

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
