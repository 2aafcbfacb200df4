// The shared location members of located objects, immediate and timed, on a fake clock.
#include <gtest/gtest.h>

#include "input/KeyboardPlatform.h"
#include "tests/script3d/Script3DRun.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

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

namespace {

constexpr double kTwoPi = 6.283185307179586;

// The difference of two angles, the shorter way round.
double AngleGap(double a, double b)
{
    const double d = std::fmod(std::fabs(a - b), kTwoPi);
    return std::min(d, kTwoPi - d);
}

double Number(const ScriptRun& run, const char* name) { return std::stod(run.Global(name)); }

}  // namespace

// A timed step or turn moves the owner with the engine's own operation, each tick by what the
// time adds: midway the owner stands as the same immediate operation by half the amount leaves
// a twin, at the end as the whole amount does, whichever way the angles wrap. Both read all
// three angles, so a turn about the object's own axis must match its twin's.
TEST(LocationMembers, TimedTurnsUseTheEngineTurn)
{
    struct Case {
        const char* name;
        const char* start;   // run on both o and its twin q
        const char* member;  // called as o.member(amount, seconds) and q.member(amount / 2) twice
        double amount;
        int seconds;
    };
    const Case cases[] = {
        {"left past the half turn", "", "TurnLeft", 4.0, 2},
        {"a full turn", "", "TurnLeft", 6.2831853, 4},
        {"right", "", "TurnRight", 2.5, 1},
        {"up, turned about two axes", "SetAngle(0.3, 1.0, 0.7)", "TurnUp", 1.2, 2},
        {"roll, turned", "SetAngle(0.4, 2.0, 0)", "RollLeft", 2.0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string a = std::to_string(c.amount), half = std::to_string(c.amount / 2);
        const std::string ms = std::to_string(c.seconds * 500);
        std::string script = OBJECT "q = w.CreateBrick(); ";
        if (*c.start)
            script += std::string("o.") + c.start + "; q." + c.start + "; ";
        script += std::string("o.") + c.member + "(" + a + ", " + std::to_string(c.seconds) + "); Program.Wait(" + ms +
                  "); q." + c.member + "(" + half + ");"
                  "m0 = o.GetXAngle(); m1 = o.GetYAngle(); m2 = o.GetZAngle();"
                  "t0 = q.GetXAngle(); t1 = q.GetYAngle(); t2 = q.GetZAngle(); Program.Wait(" + ms + " + 300); q." +
                  c.member + "(" + half + ");"
                  "e0 = o.GetXAngle(); e1 = o.GetYAngle(); e2 = o.GetZAngle();"
                  "f0 = q.GetXAngle(); f1 = q.GetYAngle(); f2 = q.GetZAngle();";
        ScriptRun run = Run3D(script);
        ASSERT_EQ(run.code, 0) << run.message;
        // A tick of 50 ms may fall either side of the midpoint.
        const double tick = std::fabs(c.amount) * 0.05 / c.seconds + 1e-3;
        for (const char* axis : {"0", "1", "2"}) {
            const std::string m = std::string("m") + axis, t = std::string("t") + axis;
            const std::string e = std::string("e") + axis, f = std::string("f") + axis;
            EXPECT_LE(AngleGap(Number(run, m.c_str()), Number(run, t.c_str())), tick) << "midway, angle " << axis;
            EXPECT_LE(AngleGap(Number(run, e.c_str()), Number(run, f.c_str())), 1e-3) << "at the end, angle " << axis;
        }
    }
}

// A timed TurnTo turns forward toward the look-at angles, as SetAngle does: from 6.0 toward
// 0.5 it turns 0.78, not 5.5 back.
TEST(LocationMembers, TimedTurnToTurnsForward)
{
    ScriptRun run = Run3D(OBJECT "p = w.CreateBrick(); p.SetPosition(47.94, 0, -87.76); r = w.CreateBrick(); r.TurnTo(p);"
                                 "aim = r.GetYAngle(); o.SetAngle(0, 6.0, 0); o.TurnTo(p, 2); Program.Wait(1000);"
                                 "midway = o.GetYAngle(); Program.Wait(1300); last = o.GetYAngle();");
    ASSERT_EQ(run.code, 0) << run.message;
    const double aim = Number(run, "aim");
    const double forward = std::fmod(aim - 6.0 + 2 * kTwoPi, kTwoPi);
    EXPECT_NEAR(aim, 0.5, 1e-3);
    EXPECT_LE(AngleGap(Number(run, "midway"), 6.0 + forward / 2), forward * 0.05 / 2 + 1e-3) << "aim " << aim;
    EXPECT_LE(AngleGap(Number(run, "last"), aim), 1e-3);
}

// A timed Move with a timed quarter turn follows the arc: midway the owner stands off the
// chord between its start and its end, which lies a chord of the arc away, not the step's
// length.
TEST(LocationMembers, TimedStepWhileTurningFollowsTheArc)
{
    ScriptRun run = Run3D(OBJECT "o.Move(100, 2); o.TurnLeft(1.5707963, 2); Program.Wait(1000); mx = o.GetX(); mz = o.GetZ();"
                                 "Program.Wait(1300); ex = o.GetX(); ez = o.GetZ(); y = o.GetY();");
    ASSERT_EQ(run.code, 0) << run.message;
    const double mx = Number(run, "mx"), mz = Number(run, "mz"), ex = Number(run, "ex"), ez = Number(run, "ez");
    const double radius = 100 / (kTwoPi / 4), chord = std::hypot(ex, ez);
    EXPECT_NEAR(chord, radius * std::sqrt(2.0), 2.0);
    const double offChord = std::fabs(mx * ez - mz * ex) / chord;
    EXPECT_NEAR(offChord, radius * (1 - std::sqrt(0.5)), 2.0);
    EXPECT_EQ(run.Global("y"), "0");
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

// Follow, look-at and orbit keep the owner in relation to the target until stopped or
// replaced; a target that goes takes the controller with it, without an event.
TEST(LocationMembers, TargetControllers)
{
#define TARGET OBJECT "n = 0; Function Stopped(obj) { n++; } o.OnStopMovement = Stopped; p = w.CreateBrick(); p.SetPosition(0, 0, 500); "
    const ScriptCase cases[] = {
        {TARGET "o.Follow(p, 100); Program.Wait(200); d = o.GetDistance(p); x = d > 99 && d < 101;", "1"},
        {TARGET "o.Follow(p, 100); Program.Wait(200); p.SetPosition(300, 0, 500); Program.Wait(200); x = o.GetX() > 200;", "1"},
        {TARGET "o.Follow(p); Delete p; Program.Wait(200); o.Stop(); x = n;", "0"},
        {TARGET "o.LookAt(p); Delete p; Program.Wait(200); o.Stop(); x = n;", "0"},
        {TARGET "o.MoveAround(p); Delete p; Program.Wait(200); o.Stop(); x = n;", "0"},
        // A stopped controller is out of the tick list: its target's end still takes it.
        {TARGET "o.LookAt(p); Program.Wait(100); o.Stop(); Delete p; o.Follow(); Program.Wait(100); x = n;", "1"},
        {TARGET "p.SetPosition(100, 0, 0); q = w.CreateBrick(); q.TurnTo(p); o.LookAt(p); Program.Wait(200);"
                "dy = o.GetYAngle() - q.GetYAngle(); dx = o.GetXAngle() - q.GetXAngle(); x = dy * dy + dx * dx < 0.000001;", "1"},
        // Stop posts the event and keeps the angles; a new LookAt starts again.
        {TARGET "p.SetPosition(100, 0, 0); o.LookAt(p); Program.Wait(200); o.Stop(); a = o.GetYAngle();"
                "p.SetPosition(-100, 0, 0); Program.Wait(200); b = o.GetYAngle(); o.LookAt(p); Program.Wait(200);"
                "x = n * 100 + (a == b) * 10 + (o.GetYAngle() != b);", "111"},
        // The orbit closes in on its radius around the target, turning 0.01 rad a tick.
        {TARGET "o.MoveAround(p, 200); Program.Wait(3000); d = o.GetDistance(p); x = (d > 190 && d < 210) * 10 + n;", "10"},
        {TARGET "o.MoveAround(p, 200); Program.Wait(3000); a = o.GetX() * 1000 + o.GetY(); Program.Wait(1000);"
                "x = a != o.GetX() * 1000 + o.GetY();", "1"},
        // A timed move replaces the follow: the target no longer drags the owner.
        {TARGET "o.Follow(p, 100); Program.Wait(200); o.SetPosition(0, 0, 0, 1); Program.Wait(1500);"
                "p.SetPosition(900, 0, 0); Program.Wait(200); x = n * 10000 + o.GetX() + o.GetZ();", "10000"},
        {TARGET "o.Follow(); x = 1;", "1"},
        {TARGET "o.Follow(s); x = 1;", "error 47"},
        {TARGET "o.LookAt(5); x = 1;", "error 47"},
        {TARGET "o.MoveAround(); x = 1;", "error 47"},
        {TARGET "o.SetPosition(7, 8, 9); q = o.GetPosition(); o.SetPosition(0, 0, 0); x = q.GetX() * 100 + q.GetY() * 10 + q.GetZ();", "789"},
    };
#undef TARGET
    CheckScripts(cases);
}

namespace {

// Keys held down for the first-person controller.
class HeldKeys final : public IKeyboardPlatform {
public:
    explicit HeldKeys(std::initializer_list<int> keys) : m_keys(keys) {}
    bool IsKeyDownNow(int key) override { return std::find(m_keys.begin(), m_keys.end(), key) != m_keys.end(); }
    bool IsKeyDownAtMessage(int key) override { return IsKeyDownNow(key); }
    uint32_t CharacterOfKey(uint32_t) override { return 0; }
    int KeyOfCharacter(char) override { return 0; }
    CIBaseClassImpl* ObjectOfWindow(void*) override { return nullptr; }
    uint32_t KeyHandlerOf(CIBaseClassImpl*, bool) override { return 0; }
    bool MoveTabFocus(CIBaseClassImpl*, bool) override { return false; }

private:
    std::vector<int> m_keys;
};

}  // namespace

// Without game input the arrows walk and turn the owner by the time gone: 250 units a second
// forward (12.5 a 50 ms tick), three times that with Shift, pi/4 a second turning. Forward is
// toward -z at the angles 0; Alt with the right arrow strafes.
TEST(LocationMembers, WalkReadsTheKeys)
{
    struct Case {
        std::initializer_list<int> keys;
        const char* script;
        double low, high;
    } const cases[] = {
        {{0x26}, "o.Walk(); Program.Wait(1000); x = -o.GetZ();", 237.4, 262.6},
        {{0x26, 0x10}, "o.Walk(); Program.Wait(1000); x = -o.GetZ();", 712.4, 787.6},
        {{0x28}, "o.Walk(1, 100); Program.Wait(1000); x = o.GetZ();", 94.9, 105.1},
        {{}, "o.Walk(); Program.Wait(1000); x = o.GetX() + o.GetY() + o.GetZ() + o.GetYAngle();", 0, 0},
        {{0x27, 0x12}, "o.Walk(); Program.Wait(1000); x = o.GetDistance(0, 0, 0) * 10 + (o.GetYAngle() == 0);", 2374, 2626},
    };
    for (const Case& c : cases) {
        HeldKeys keys(c.keys);
        SetKeyboardPlatform(&keys);
        ScriptRun run = Run3D(std::string(OBJECT) + c.script);
        SetKeyboardPlatform(nullptr);
        ASSERT_EQ(run.code, 0) << run.message << c.script;
        const double x = std::stod(run.Global("x"));
        EXPECT_GE(x, c.low) << c.script;
        EXPECT_LE(x, c.high) << c.script;
    }
    {
        HeldKeys keys({0x25});
        SetKeyboardPlatform(&keys);
        ScriptRun run = Run3D(OBJECT "o.Walk(); Program.Wait(1000); a = o.GetYAngle(); x = a > 0.70 && a < 0.87 || a > 5.41 && a < 5.58;");
        SetKeyboardPlatform(nullptr);
        EXPECT_EQ(Outcome(run), "1");
    }
    const ScriptCase errors[] = {{OBJECT "o.Walk(0); x = 1;", "error 14"}};
    CheckScripts(errors);
}

// Gravity pulls without limit over empty space, faster every tick; 0 ends it.
TEST(LocationMembers, GravityFalls)
{
    const ScriptCase cases[] = {
        {OBJECT "o.SetGravity(1); Program.Wait(500); a = o.GetY(); Program.Wait(500); b = o.GetY();"
                "x = (a < -50) * 100 + (b < a * 2) * 10 + (o.GetX() == 0);", "111"},
        {OBJECT "o.SetGravity(1); Program.Wait(500); o.SetGravity(0); a = o.GetY(); Program.Wait(500); x = o.GetY() == a;", "1"},
        {OBJECT "o.SetGravity(1); o.SetGravity(); Program.Wait(500); x = o.GetY();", "0"},
        {OBJECT "o.SetGravity(1); o.Hide(); Program.Wait(500); x = o.GetY();", "0"},
        {OBJECT "o.SetGravity(1); Program.Wait(200); Delete o; Program.Wait(200); x = 1;", "1"},
    };
    CheckScripts(cases);
}
