// The shared location members of located objects, immediate and timed, on a fake clock.
#include <gtest/gtest.h>

#include "tests/script3d/Script3DRun.h"

#define OBJECT "s = New Surface(64, 48, 32); w = New World(s); c = New Camera(w, s); o = w.CreateBrick(); "

TEST(LocationMembers, ImmediateFormsAndErrors)
{
    const ScriptCase cases[] = {
        {OBJECT "o.SetPosition(1, 2, 3); o.SetPosition(5); x = o.GetX() * 100 + o.GetY() * 10 + o.GetZ();", "500"},
        {OBJECT "o.SetPosition(1, 2, 3); o.AddPosition(5); x = o.GetX() * 100 + o.GetY() * 10 + o.GetZ();", "623"},
        {OBJECT "o.SetPosition(1, 2, 3); o.SubPosition(o); x = o.GetX() + o.GetY() + o.GetZ();", "0"},
        {OBJECT "o.TurnLeft(); a = o.GetYAngle(); x = (a > 1.5707 && a < 1.5709) || (a > 4.7123 && a < 4.7125);", "1"},
        {OBJECT "o.SetAngle(0.5, 0, 0); a = o.GetXAngle(); x = a > 0.4999 && a < 0.5001;", "1"},
        {OBJECT "o.SetPosition(s); x = 1;", "error 47"},
        {OBJECT "p = w.CreateBrick(); p.SetPosition(0, 0, 100); o.TurnTo(p, 0); x = 1;", "1"},
        {OBJECT "p = w.CreateBrick(); o.TurnTo(p, -1); x = 1;", "error 14"},
        {OBJECT "x = o.GetDistance(1, 2);", "error 21"},
        {OBJECT "x = o.GetDistance(s);", "error 47"},
        {OBJECT "x = o.GetDistance();", "error 21"},
        {OBJECT "x = o.GetDistance(1);", "error 115"},
        {OBJECT "o.SetPosition(3, 4, 0); x = o.GetDistance(0, 0, 0);", "5"},
        {OBJECT "o.SetCollision(1, 3); x = 1;", "error 14"},
        {OBJECT "o.SetCollision(2); x = 1;", "error 14"},
        {OBJECT "o.SetCollision(1); x = o.COLLISION_TYPE_STOP;", "1"},
        {OBJECT "x = o.GetChild(-1);", "error 14"},
        {OBJECT "x = o.GetChild(o.GetNChildren());", "error 14"},
        {OBJECT "p = w.CreateBrick(); p.SetName(\"Wheel2\"); p.SetParent(o); x = o.FindChild(\"wheel\") == p;", "1"},
        {OBJECT "p = w.CreateBrick(); p.SetParent(o); x = o.GetNChildren() * 10 + (p.GetParent() == o);", "11"},
        {OBJECT "o.SetPrivateData(\"note\"); x = o.GetPrivateData();", "note"},
        {OBJECT "o.SetHotSpot(1, 2); o.SetHotSpot(, , 3); x = o.GetHotSpotX() + o.GetHotSpotY() * 10 + o.GetHotSpotZ() * 100;", "321"},
        {OBJECT "o.Hide(); a = o.IsVisible(); o.Show(); x = a * 10 + o.IsVisible();", "1"},
        {OBJECT "o.SetName(\"Crate\"); x = o.GetName();", "Crate"},
        {OBJECT "x = o.Move();", "error 14"},
        {OBJECT "o.SetPosition(0, 0, 0, -1); x = 1;", "error 14"},
    };
    CheckScripts(cases);
}

// Timed forms run on the movement tick list; OnStopMovement comes once after the later of two
// channels, and a pause delays the end by its length.
TEST(LocationMembers, TimedMovements)
{
    const ScriptCase cases[] = {
        {OBJECT "o.SetPosition(300, 0, 0, 1); Program.Wait(500); a = o.GetX(); Program.Wait(700); x = (a > 100 && a < 200) * 1000 + o.GetX();", "1300"},
        {OBJECT "n = 0; Function Stopped(obj) { n++; } o.OnStopMovement = Stopped; o.Move(100, 1); o.TurnLeft(1.0, 2);"
                "Program.Wait(1500); a = n; Program.Wait(1000); x = a * 10 + n;", "1"},
        {OBJECT "o.SetPosition(100, 0, 0, 1); Program.Wait(300); o.Pause(); Program.Wait(2000); o.Resume(); Program.Wait(400);"
                "a = o.GetX(); Program.Wait(600); x = (a < 100) * 1000 + o.GetX();", "1100"},
        {OBJECT "o.SetPosition(100, 0, 0, 1); Program.Wait(300); o.Stop(); x = o.GetX() < 100;", "1"},
        // A duration of 0 applies the end at every tick and never ends.
        {OBJECT "n = 0; Function Stopped(obj) { n++; } o.OnStopMovement = Stopped; o.SetPosition(50, 0, 0, 0); Program.Wait(200);"
                "o.SetPosition(0, 0, 0); Program.Wait(200); x = o.GetX() + n;", "50"},
    };
    CheckScripts(cases);
}

// A brick moved into another through the frames: with both colliding, OnCollide names both
// and OnCollisions gets the pair once per frame; with one of them NONE they pass through,
// STOP on the mover stops it short of the other.
TEST(LocationMembers, CollisionsReachTheWorld)
{
    const char* setup = OBJECT "o.SetPosition(0, 0, 600); p = w.CreateBrick(); p.SetPosition(400, 0, 600);"
                               "hits = 0; pairs = 0; Function Hit(ww, aa, bb, pp, vv, ff) { if (aa == o && bb == p) { hits++; } }"
                               "Function Counted(ww, nn, ll) { if (nn == 1 && ll[0] == o && ll[1] == p) { pairs++; } }"
                               "w.OnCollide = Hit; w.OnCollisions = Counted; ";
    const ScriptCase cases[] = {
        {"o.SetCollision(1); p.SetCollision(1); o.SetPosition(400, 0, 600, 1); Program.Wait(1500);"
         "x = (hits > 0) * 100 + (pairs > 0) * 10 + (o.GetX() < 400);", "111"},
        {"o.SetCollision(1); p.SetCollision(1, 0); o.SetPosition(400, 0, 600, 1); Program.Wait(1500); x = o.GetX();", "400"},
        {"o.SetCollision(1); p.SetCollision(1); o.SetCollision(0); o.SetPosition(400, 0, 600, 1); Program.Wait(1500);"
         "x = hits * 10 + o.GetX();", "400"},
    };
    for (const ScriptCase& c : cases) {
        ScriptRun run = Run3D(std::string(setup) + c.script);
        EXPECT_EQ(Outcome(run), c.expected) << c.script;
    }
}
