// The Position class: where it starts, its place in the world's object list, its end.
#include <gtest/gtest.h>

#include "tests/script3d/Script3DRun.h"

// Leaves the surface in s and the world in w. The trailing space lets a case's own statements
// follow when the literals are joined.
#define WORLD "s = New Surface(64, 48, 32); w = New World(s); "

TEST(Position, StartsWhereItIsToldAndLivesInTheWorld)
{
    // Each coordinate gets its own decimal digit, so a swapped one changes the result: 7, 8, 9
    // give 789, and a Y angle within 0.001 of 1 adds 1000, making 1789. The Move case depends on
    // Run3D, whose 3D clock advances with the script's Wait.
    const ScriptCase cases[] = {
        {WORLD "p = New Position(w); x = p.GetX() + p.GetY() + p.GetZ() + p.GetYAngle() + w.GetNObjects() * 100;", "100"},
        {WORLD "p = New Position(w, 1, 2, 3); x = p.GetX() * 100 + p.GetY() * 10 + p.GetZ();", "123"},
        {WORLD "o = w.CreateBrick(); o.SetPosition(7, 8, 9); o.SetAngle(0, 1, 0); p = New Position(w, o);"
               "x = p.GetX() * 100 + p.GetY() * 10 + p.GetZ() + (p.GetYAngle() > 0.999 && p.GetYAngle() < 1.001) * 1000;", "1789"},
        {WORLD "c = New Camera(w, s); c.SetPosition(4, 5, 6); p = New Position(w, c); x = p.GetX() * 100 + p.GetY() * 10 + p.GetZ();", "456"},
        {"p = New Position(3); x = 1;", "error 54"},
        {WORLD "p = New Position(w, s); x = 1;", "error 47"},
        // The world's finder hands back the Position itself.
        {WORLD "p = New Position(w); x = w.GetObject(0) == p;", "1"},
        {WORLD "p = New Position(w); Delete p; x = w.GetNObjects();", "0"},
        {WORLD "p = New Position(w); p.Move(10, 1, \"Walk\"); Program.Wait(1200); x = p.GetDistance(0, 0, 0);", "10"},
    };
    CheckScripts(cases);
}
