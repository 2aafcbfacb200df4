// The Object class: making it, its polygons and points, the polygon batch, its mesh frames and
// their sequences played on the fake clock, shadows.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/script3d/Script3DRun.h"

#include "core/ClassRegistry.h"
#include "core/HostPlatform.h"
#include "engine3d/L3DObject.h"
#include "engine3d/L3DWorld.h"
#include "script3d/CILocation.h"
#include "script3d/CIObject.h"

#define WORLD "s = New Surface(64, 48, 32); w = New World(s); "
#define TRIANGLE "0, 0, 0, 1, 0, 0, 0, 1, 0"
// An Object of eleven mesh frames (each a brick's), played through the mesh channel.
#define FRAMES WORLD "o = New Object(w); for (i = 0; i < 11; i++) { o.AppendObjectAsMeshFrame(w.CreateBrick()); } o.SetAnimMode(2); "

TEST(Object, MakingAndPolygons)
{
    const ScriptCase cases[] = {
        {WORLD "o = New Object(w); x = (o.GetName() == \"Object\") * 10 + w.GetNObjects() + o.GetNPolygons() * 100;", "11"},
        {WORLD "o = New Object(\"Box\", w); x = (o.GetName() == \"Box\") * 10 + (w.GetObject(0) == o);", "11"},
        {WORLD "o = New Object(w, \"Box\"); x = o.GetName();", "Box"},
        {"o = New Object(\"Box\"); x = 1;", "error 54"},
        {WORLD "o = New Object(w, 3); x = 1;", "error 14"},
        {WORLD "o = New Object(w); a = o.AddPolygon(" TRIANGLE "); b = o.AddPolygon(0, 0, 1, 1, 0, 1, 0, 1, 1);"
               "c = o.AddPolygon(0, 0, 0, 1, 1, 1); x = a * 100 + b * 10 + c + o.GetNPolygons() * 1000;", "2009"},
        // A fifth vertex by coordinates is dropped without an error.
        {WORLD "o = New Object(w); a = o.AddPolygon(0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 5, 5, 5);"
               "x = a * 10 + o.GetPolygon(0).GetNPoints();", "4"},
        {WORLD "t = New Surface(8, 8, 32); v = New World(t); p = New Point3D(v, 1, 2, 3); o = New Object(w);"
               "o.AddPolygon(p, 1, 0, 0, 0, 1, 0); x = 1;", "error 120"},
        {WORLD "o = New Object(w); o.AddPolygon(s, 1, 0, 0, 0, 1, 0); x = 1;", "error 53"},
        {WORLD "pa = New PointArray(2, 0, 0, 1, 0, 0, 1); o = New Object(w); o.AddPolygon(pa); x = 1;", "error 57"},
        // A PointArray of five values per point repeats the texture pair.
        {WORLD "pa = New PointArray(5, 0, 0, 0, 0.25, 0.5, 1, 0, 0, 0.25, 0.5); pa.AddPoint(0, 1, 0, 0.25, 0.5); o = New Object(w);"
               "o.AddPolygon(pa); p = o.GetPoint(0); x = (p.GetU2() == 0.25) * 10 + (p.GetV2() == 0.5) + o.GetNPoints() * 100;", "311"},
        {WORLD "o = New Object(w); o.AddPolygon(" TRIANGLE "); o.AddPolygon(" TRIANGLE "); o.RemovePolygon(0);"
               "a = o.GetNPolygons(); o.RemovePolygon(); x = a * 10 + o.GetNPolygons();", "10"},
        {WORLD "o = New Object(w); o.SetPolygon(0, " TRIANGLE "); x = 1;", "error 52"},
        {WORLD "o = New Object(w); o.AddPolygon(" TRIANGLE "); o.SetPolygon(0, 0, 0, 0, 2, 0, 0, 0, 2, 0); x = o.GetPolygon(0).GetPoint(1).GetX();", "2"},
        // AddPoint reads from its second argument; u2 and v2 repeat u and v.
        {WORLD "o = New Object(w); i = o.AddPoint(0, 1, 2, 3); p = o.GetPoint(i);"
               "x = i * 1000 + p.GetX() * 100 + p.GetY() * 10 + p.GetZ() + p.GetU() + p.GetV2();", "123"},
        {WORLD "o = New Object(w); o.AddPoint(0, 1, 2, 3, 4, 5, 6, 7, 8); x = 1;", "error 14"},
        {WORLD "o = New Object(w); o.GetPoint(0); x = 1;", "error 89"},
        {WORLD "o = New Object(w); o.RemovePoint(3); x = 1;", "error 89"},
        {WORLD "o = New Object(w); o.AddPoint(0, 1, 2, 3); o.RemovePoint(0); x = o.GetNPoints();", "0"},
        // A point that polygons use stays (found by the fuzz target: freed under its polygons).
        {WORLD "o = New Object(w); o.AppendObjectAsMeshFrame(w.CreateBrick()); a = o.GetNPoints(); o.RemovePoint(2);"
               "x = (o.GetNPoints() == a) * 10 + (a > 0);", "11"},
    };
    CheckScripts(cases);
}

TEST(Object, MaterialsAndShadows)
{
    const ScriptCase cases[] = {
        {WORLD "m = New Material(w, 255); o = New Object(w); o.AddPolygon(" TRIANGLE "); o.AddPolygon(" TRIANGLE ");"
               "a = o.ReplacePolygonMaterial(m, 1); b = o.ReplacePolygonMaterial(m, 7);"
               "x = a * 10 + b + (o.GetPolygon(1).GetMaterial() == m) * 100;", "110"},
        {WORLD "t = New Surface(8, 8, 32); v = New World(t); m = New Material(v); o = New Object(w); o.ReplaceMaterial(m); x = 1;", "error 125"},
        {WORLD "o = New Object(w); o.ReplaceMaterial(s); x = 1;", "error 47"},
        {WORLD "m = New Material(w); n = New Material(w); o = New Object(w); o.AddPolygon(" TRIANGLE "); o.ApplyMaterial(m);"
               "o.ReplaceMaterial(m, n); x = o.GetPolygon(0).GetMaterial() == n;", "1"},
        // The projected shadow, then the texture shadow, switched off and on again.
        {WORLD "o = w.CreateBrick(); o.SetShadowMode(0); a = o.GetShadowMode(); o.SetShadowMode(1);"
               "b = o.GetShadowTextureWidth() > 0; o.EnableShadow(0); c = o.GetShadowMode(); o.EnableShadow();"
               "x = a * 1000 + b * 100 + c * 10 + (o.GetShadowTextureWidth() > 0);", "111"},
        {WORLD "o = w.CreateBrick(); o.SetShadowMode(2); x = 1;", "error 14"},
        {WORLD "o = w.CreateBrick(); o.EnableShadow(3); x = 1;", "error 14"},
        {WORLD "o = w.CreateBrick(); o.SetShadowTexture(s); x = 1;", "error 93"},
    };
    CheckScripts(cases);
}

TEST(Object, MeshFramesAndSequences)
{
    const ScriptCase cases[] = {
        {FRAMES "x = o.GetNMeshFrames() * 100 + o.GetNPolygons();", "1112"},
        {WORLD "o = New Object(w); o.AppendObjectAsMeshFrame(s); x = 1;", "error 94"},
        {WORLD "t = New Surface(8, 8, 32); v = New World(t); o = New Object(w); o.AppendObjectAsMeshFrame(v.CreateBrick()); x = 1;", "error 122"},
        // Frames 0 to 3 with a sequence from 1 to 3: removing frame 0 makes it run from 0 to 2.
        {WORLD "o = New Object(w); for (i = 0; i < 4; i++) { o.AppendObjectAsMeshFrame(w.CreateBrick()); } o.SetAnimMode(2);"
               "o.AddAnimDefinition(\"Run\", 1, 3, 0, 1); a = o.RemoveMeshFrame(0); o.SetAnim(\"Run\");"
               "x = a * 1000 + o.GetNMeshFrames() * 100 + o.GetFrame() * 10 + o.GetNFrames();", "1303"},
        // With one frame the sequences go and the frame stays.
        {WORLD "o = w.CreateBrick(); o.SetAnimMode(2); o.AddAnimDefinition(\"Run\", 0, 0); o.RemoveMeshFrame(0);"
               "x = o.GetNMeshFrames() * 10 + o.GetNFrames(\"Run\") + o.GetNPolygons() * 100;", "1210"},
        {FRAMES "o.RemoveMeshFrame(11); x = 1;", "error 14"},
        {FRAMES "o.AddAnimDefinition(\"Run\", 0, 10); o.PlayAnim(\"Run\"); o.RemoveMeshFrame(2); x = 1;", "error 95"},
        {FRAMES "o.AddAnimDefinition(\"Run\", 5, 2); x = 1;", "error 14"},
        {FRAMES "o.AddAnimDefinition(\"Run\", 2, 5, 0, 6); x = 1;", "error 14"},
        {FRAMES "o.AddAnimDefinition(\"Run\", 2, 5, 0, 2); o.AddAnimDefinition(\"Run\", 2, 5, 0, 2); x = 1;", "error 74"},
        {FRAMES "o.SetAnimDefinition(\"None\", 2, 5); x = 1;", "error 73"},
        {FRAMES "o.DelAnimDefinition(\"None\"); x = 1;", "error 73"},
        // The default last frame is "Main"'s frame count; once "Main" is gone, the last frame.
        {FRAMES "o.AddAnimDefinition(\"A\"); o.DelAnimDefinition(\"Main\"); o.AddAnimDefinition(\"B\");"
               "x = o.GetNFrames(\"A\") * 100 + o.GetNFrames(\"B\");", "1211"},
        // SetAnimDefinition with a name and two frames keeps the loop count and the rates.
        {FRAMES "o.AddAnimDefinition(\"Run\", 0, 10, 0, 0, 0, 200); o.SetAnimDefinition(\"Run\", 2, 7, 0, 2); o.PlayAnim(\"Run\");"
               "Program.Wait(300); x = o.GetFrame() * 100 + o.GetNFrames(\"Run\");", "706"},
        {FRAMES "o.SetAnim(\"Main\"); o.SetFrame(4); a = o.GetFrame(); o.SetFrame(40); o.NextFrame(); b = o.GetFrame();"
               "o.PreviousFrame(); o.PreviousFrame(); x = a * 100 + b * 10 + o.GetFrame() + (o.GetAnim() == \"Main\") * 1000;", "1453"},
        {FRAMES "o.SetFrame(); x = 1;", "error 14"},
        // Not keyframe-animated: the keyframe members raise 72, PlayAnim answers 0.
        {WORLD "o = w.CreateBrick(); a = o.PlayAnim(\"Main\"); o.GetNFrames(); x = a;", "error 72"},
        {WORLD "o = w.CreateBrick(); x = o.PlayAnim(\"Main\") * 10 + o.GetAnimMode();", "1"},
        {WORLD "o = w.CreateBrick(); o.SetAnimMode(3); x = 1;", "error 14"},
    };
    CheckScripts(cases);
}

TEST(Object, PlayAnimOnTheClock)
{
    const ScriptCase cases[] = {
        {FRAMES "o.AddAnimDefinition(\"Run\", 0, 10); o.PlayAnim(\"Run\", 0); x = 1;", "error 14"},
        {FRAMES "o.AddAnimDefinition(\"Run\", 0, 10); o.PlayAnim(\"Run\", 101); x = 1;", "error 14"},
        {FRAMES "o.AddAnimDefinition(\"Run\", 0, 10); o.PlayAnim(\"Run\", 50, 5); x = 1;", "error 14"},
        {FRAMES "o.AddAnimDefinition(\"Run\", 0, 10, -1, 10); o.PlayAnim(\"Run\"); x = 1;", "error 71"},
        {FRAMES "x = o.PlayAnim(\"None\");", "0"},
        // REVERSE starts at the last frame.
        {FRAMES "o.AddAnimDefinition(\"Run\", 2, 8, 0, 2); o.PlayAnim(\"Run\", 50, o.REVERSE); x = o.GetFrame();", "8"},
        // Frames step while the script waits (the exact steps in RateStepsFramesOnTheClock).
        {FRAMES "o.AddAnimDefinition(\"Run\", 0, 10, 0, 0, 0, 200); o.PlayAnim(\"Run\", 50); Program.Wait(100);"
               "f = o.GetFrame(); x = f > 0 && f < 10;", "1"},
        // A run without loops ends on its last frame and stops.
        {FRAMES "o.AddAnimDefinition(\"Run\", 0, 10, 0, 0, 0, 200); o.PlayAnim(\"Run\", 50); Program.Wait(1000);"
               "x = o.GetFrame() * 10 + o.SetAnimSpeed(50);", "100"},
        // A second sequence while the first plays at its middle frame starts at its middle frame,
        // with RESTART at its first.
        {FRAMES "o.AddAnimDefinition(\"A\", 0, 4); o.AddAnimDefinition(\"B\", 6, 10, -1, 6); o.PlayAnim(\"A\"); o.SetFrame(2);"
               "o.PlayAnim(\"B\"); x = o.GetFrame();", "8"},
        {FRAMES "o.AddAnimDefinition(\"A\", 0, 4); o.AddAnimDefinition(\"B\", 6, 10, -1, 6); o.PlayAnim(\"A\"); o.SetFrame(2);"
               "o.PlayAnim(\"B\", 50, o.RESTART); x = o.GetFrame();", "6"},
        // After a one-frame sequence there is no proportion: the new one starts at its first frame.
        {FRAMES "o.AddAnimDefinition(\"A\", 3, 3, 0, 3); o.AddAnimDefinition(\"B\", 6, 10, -1, 6); o.PlayAnim(\"A\");"
               "o.PlayAnim(\"B\"); x = o.GetFrame();", "6"},
        {FRAMES "o.AddAnimDefinition(\"Run\", 0, 10, -1); o.PlayAnim(\"Run\"); o.StopAnim(); f = o.GetFrame(); Program.Wait(500);"
               "x = (o.GetFrame() == f) + o.SetAnimSpeed(20);", "1"},
        {FRAMES "o.AddAnimDefinition(\"Run\", 0, 10, -1); o.PlayAnim(\"Run\"); o.SetAnimSpeed(101); x = 1;", "error 14"},
    };
    CheckScripts(cases);
}

TEST(Object, BatchQueuesOneUpdatePerObject)
{
    ScriptRun run = Run3D(WORLD "o = New Object(w); Display.BeginPolygonChange(); for (i = 0; i < 10; i++) { o.AddPolygon(" TRIANGLE "); }"
                                "x = o.GetNPolygons();");
    ASSERT_EQ(Outcome(run), "10");
    EXPECT_EQ(run.interpretor->GetPolygonUpdateCount(), 1u);
    ScriptRun deleted = Run3D(WORLD "o = New Object(w); Display.BeginPolygonChange(); o.AddPolygon(" TRIANGLE "); Delete o; x = 1;");
    ASSERT_EQ(Outcome(deleted), "1");
    EXPECT_EQ(deleted.interpretor->GetPolygonUpdateCount(), 0u);
    // Closing the batch applies the entry: the bounds cover the polygons.
    ScriptRun closed = Run3D(WORLD "o = New Object(w); Display.BeginPolygonChange(); o.AddPolygon(0, 0, 0, 3, 0, 0, 0, 1, 0);"
                                   "Display.EndPolygonChange(); x = o.GetNPolygons();");
    EXPECT_EQ(Outcome(closed), "1");
    EXPECT_EQ(closed.interpretor->GetPolygonUpdateCount(), 0u);
}

TEST(Object, NoTickEntryOutlivesTheObject)
{
    ScriptRun run = Run3D(FRAMES "o.AddAnimDefinition(\"Run\", 0, 10, -1); o.PlayAnim(\"Run\"); a = 1; o.PlayAnim(\"None\"); Delete o; x = 1;");
    ASSERT_EQ(Outcome(run), "1");
    EXPECT_EQ(run.interpretor->GetTickEntryCount(), 0u);
    // A failing PlayAnim leaves the channel idle, with no entry.
    ScriptRun failed = Run3D(FRAMES "o.AddAnimDefinition(\"Run\", 0, 10, -1); o.PlayAnim(\"Run\"); o.PlayAnim(\"Run\", 0); x = 1;");
    ASSERT_EQ(Outcome(failed), "error 14");
    for (CIBaseClassImpl* c = failed.interpretor->FirstObjectOfClass(CLASS_Object); c; c = c->m_liveNext) {
        EXPECT_FALSE(static_cast<CIObject*>(c)->IsPlaying(1));
        EXPECT_EQ(static_cast<CIObject*>(c)->TickHandle(1), 0u);
    }
    EXPECT_EQ(failed.interpretor->GetTickEntryCount(), 0u);
    // The World deleted under a playing Object takes its engine object: later ticks step nothing.
    ScriptRun gone = Run3D(FRAMES "o.AddAnimDefinition(\"Run\", 0, 10, -1); o.PlayAnim(\"Run\"); Delete w; x = 1;");
    ASSERT_EQ(Outcome(gone), "1");
    gone.interpretor->TickLists(GetHostPlatform().Now() + 1000);
    EXPECT_EQ(gone.interpretor->GetTickEntryCount(), 0u);
}

namespace {

// A model of one triangle in two frames named "walk": loaded as a keyframe-animated Object
// whose "Main" spans both frames.
void WriteTwoFrameModel(const char* path)
{
    std::vector<uint8_t> b;
    auto i32 = [&](int32_t v) {
        for (int k = 0; k < 4; ++k)
            b.push_back(uint8_t(uint32_t(v) >> (8 * k)));
    };
    auto i16 = [&](int16_t v) {
        b.push_back(uint8_t(v));
        b.push_back(uint8_t(uint16_t(v) >> 8));
    };
    b = {'I', 'D', 'P', '2'};
    // Version, skin 16 x 16, frame size, skins, 3 vertices, 1 coordinate, 1 triangle, no
    // commands, 2 frames; the offsets of skins, coordinates, triangles, frames, commands, end.
    for (int32_t v : {8, 16, 16, 52, 0, 3, 1, 1, 0, 2, 68, 68, 72, 84, 188, 188})
        i32(v);
    i16(0);
    i16(0);
    for (int16_t v : {0, 1, 2, 0, 0, 0})
        i16(v);
    for (int f = 0; f < 2; ++f) {
        for (float v : {1.0f, 1.0f, 1.0f, 0.0f, 0.0f, float(f)}) {
            uint32_t bits;
            std::memcpy(&bits, &v, 4);
            i32(int32_t(bits));
        }
        const char name[16] = "walk";
        b.insert(b.end(), name, name + 16);
        for (uint8_t v : {0, 0, 0, 0, 10, 0, 0, 0, 0, 10, 0, 0})
            b.push_back(v);
    }
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

// The first Object of a finished run whose mesh channel plays, or null.
CIObject* PlayingObject(const ScriptRun& run)
{
    for (CIBaseClassImpl* c = run.interpretor->FirstObjectOfClass(CLASS_Object); c; c = c->m_liveNext)
        if (static_cast<CIObject*>(c)->IsPlaying(1))
            return static_cast<CIObject*>(c);
    return nullptr;
}

}  // namespace

// A timed step or turn given a sequence plays it on the keyframe channel until the movement
// ends by itself.
TEST(Object, TimedStepsPlayAnAnimationUntilTheyEnd)
{
    WriteTwoFrameModel("tm_walk.md2");
    struct Case {
        const char* script;
        bool playing;
    };
    const Case cases[] = {
        {"o.Move(100, 1, \"Main\");", true},
        {"o.TurnLeft(1.0, 1, \"Main\");", true},
        {"o.Move(100, 1, \"Main\"); Program.Wait(1500);", false},
        // Played alone, the sequence (rate 0) plays on.
        {"o.PlayAnim(\"Main\"); Program.Wait(1500);", true},
        {"o.Move(100, 1);", false},
        {"o.Move(100, 1, \"None\");", false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.script);
        ScriptRun run = Run3D(std::string(WORLD "w.Load(\"tm_walk.md2\"); o = w.GetObject(\"walk\"); ") + k.script + " x = 1;");
        ASSERT_EQ(Outcome(run), "1");
        CIObject* walker = nullptr;
        for (CIBaseClassImpl* c = run.interpretor->FirstObjectOfClass(CLASS_Object); c; c = c->m_liveNext)
            walker = static_cast<CIObject*>(c);
        ASSERT_NE(walker, nullptr);
        EXPECT_EQ(walker->IsPlaying(0), k.playing);
        EXPECT_EQ(walker->TickHandle(0) != 0, k.playing);
    }
    std::filesystem::remove("tm_walk.md2");
}

// The channel's sequencer on exact times: the script starts the run and ends, the test ticks.
TEST(Object, RateStepsFramesOnTheClock)
{
    struct Case {
        int speed;
        uint32_t after;
        int32_t frame;
    };
    // Slow 0, fast 200: speed 50 is rate 100 (a frame per 20 ms step, the first at once),
    // speed 25 rate 50; a rate above 100 still steps one frame per step.
    const Case cases[] = {{50, 100, 5}, {50, 19, 1}, {50, 500, 10}, {25, 100, 2}, {25, 200, 5}, {100, 30, 2}};
    for (const Case& c : cases) {
        ScriptRun run = Run3D(FRAMES "o.AddAnimDefinition(\"Run\", 0, 10, 0, 0, 0, 200); o.PlayAnim(\"Run\", " +
                              std::to_string(c.speed) + "); t = 1;");
        ASSERT_EQ(Outcome(run, "t"), "1");
        // The playing Object among the bricks whose frames it took.
        CIObject* o = PlayingObject(run);
        ASSERT_NE(o, nullptr);
        run.interpretor->TickLists(o->StartTime(1) + c.after);
        EXPECT_EQ(o->GetCurrentFrame(1), c.frame) << "speed " << c.speed << " after " << c.after;
    }
}

// What a script changes while a run plays reaches the run's next steps: the rate of SetAnimSpeed,
// the frames of a sequence edited with SetAnimDefinition.
TEST(Object, ChangesWhilePlayingReachTheSteps)
{
    struct Case {
        const char* change;
        uint32_t after;
        int32_t frame;
    };
    // Slow 0, fast 200 (as in RateStepsFramesOnTheClock): speed 50 a frame per 20 ms step,
    // speed 25 one per two steps.
    const Case cases[] = {
        {"o.PlayAnim(\"Run\", 25); o.SetAnimSpeed(50);", 100, 5},
        {"o.PlayAnim(\"Run\", 50); o.SetAnimSpeed(25);", 100, 2},
        {"o.PlayAnim(\"Run\", 50); o.SetAnimDefinition(\"Run\", 0, 3, -1, 2);", 100, 3},
    };
    for (const Case& c : cases) {
        ScriptRun run = Run3D(std::string(FRAMES "o.AddAnimDefinition(\"Run\", 0, 10, -1, 0, 0, 200); ") + c.change + " t = 1;");
        ASSERT_EQ(Outcome(run, "t"), "1");
        CIObject* o = PlayingObject(run);
        ASSERT_NE(o, nullptr);
        // Step by step, as the frames of a scene are ticked.
        for (uint32_t t = 20; t <= c.after; t += 20)
            run.interpretor->TickLists(o->StartTime(1) + t);
        EXPECT_EQ(o->GetCurrentFrame(1), c.frame) << c.change;
    }
}

// Each frame a step shows marks the engine object for redrawing, within the sequence and at
// its loop.
TEST(Object, StepsMarkTheEngineObjectChanged)
{
    ScriptRun run = Run3D(FRAMES "o.AddAnimDefinition(\"Run\", 0, 1, -1, 0, 0, 200); o.PlayAnim(\"Run\", 50); t = 1;");
    ASSERT_EQ(Outcome(run, "t"), "1");
    CIObject* o = PlayingObject(run);
    ASSERT_NE(o, nullptr);
    L3DObject* engine = o->EngineObject();
    for (uint32_t t = 20; t <= 60; t += 20) {
        engine->locationFlags &= ~uint32_t(kLocOrientationChanged);
        run.interpretor->TickLists(o->StartTime(1) + t);
        EXPECT_EQ(o->GetCurrentFrame(1), int32_t(t / 20 % 2)) << t;
        EXPECT_NE(engine->locationFlags & kLocOrientationChanged, 0u) << t;
    }
}

// An Object whose engine object goes while its World stays (a wholesale removal) plays on
// over no frames: its ticks read nothing of the engine object.
TEST(Object, TicksAfterTheEngineObjectWentReadNoFrames)
{
    ScriptRun run = Run3D(FRAMES "o.AddAnimDefinition(\"Run\", 0, 10, -1, 0, 0, 200); o.PlayAnim(\"Run\", 50); t = 1;");
    ASSERT_EQ(Outcome(run, "t"), "1");
    CIObject* o = PlayingObject(run);
    ASSERT_NE(o, nullptr);
    run.interpretor->TickLists(o->StartTime(1) + 20);
    {
        WholesaleRemoval wholesale;
        o->World()->Engine()->RemoveObject(o->EngineObject());
    }
    ASSERT_EQ(o->EngineObject(), nullptr);
    for (uint32_t t = 40; t <= 100; t += 20)
        run.interpretor->TickLists(o->StartTime(1) + t);
    EXPECT_TRUE(o->IsPlaying(1));
    EXPECT_EQ(o->GetCurrentFrame(1), 0);
}

// A shown frame enters the engine object in its world when it left the world while it plays.
TEST(Object, StepEntersTheWorldTheObjectLeft)
{
    for (const bool leaves : {false, true}) {
        ScriptRun run = Run3D(WORLD "o = New Object(w, \"Runner\"); o.AppendObjectAsMeshFrame(w.CreateBrick());"
                                    "o.AppendObjectAsMeshFrame(w.CreateBrick()); o.SetAnimMode(2);"
                                    "o.AddAnimDefinition(\"Run\", 0, 1, -1, 0, 100, 100); o.PlayAnim(\"Run\", 50); t = 1;");
        ASSERT_EQ(Outcome(run, "t"), "1");
        CIObject* o = PlayingObject(run);
        ASSERT_NE(o, nullptr);
        L3DWorld* engine = o->World()->Engine();
        ASSERT_EQ(engine->FindObject("Runner"), o->EngineObject());
        if (leaves) {
            // Taken out and kept, as an Object not yet entered is.
            const int32_t deletes = engine->deleteOnRemove;
            engine->deleteOnRemove = 0;
            engine->RemoveObject(o->EngineObject());
            engine->deleteOnRemove = deletes;
            o->SetInWorld(false);
            ASSERT_EQ(engine->FindObject("Runner"), nullptr);
        }
        // Two steps, each showing the other frame.
        run.interpretor->TickLists(o->StartTime(1) + 20);
        run.interpretor->TickLists(o->StartTime(1) + 40);
        EXPECT_TRUE(o->IsInWorld()) << "leaves " << leaves;
        EXPECT_EQ(engine->FindObject("Runner"), o->EngineObject()) << "leaves " << leaves;
    }
}

TEST(Object, ClonesCopiesAndDrawingModes)
{
    const ScriptCase cases[] = {
        // A clone shares the mesh, stands first in the world and at the origin unless placed.
        {WORLD "o = w.CreateBrick(); o.SetPosition(5, 6, 7); c = o.Clone();"
               "x = c.GetNPolygons() * 100 + w.GetNObjects() * 10 + (w.GetObject(0) == c) + c.GetX() + c.GetZ();", "1221"},
        {WORLD "o = w.CreateBrick(); c = o.Clone(1, 2, 3); d = c.Clone(); x = d.GetX() * 100 + d.GetY() * 10 + d.GetZ();", "error 126"},
        {WORLD "o = w.CreateBrick(); c = o.Clone(1, 2, 3); x = c.GetX() * 100 + c.GetY() * 10 + c.GetZ();", "123"},
        {WORLD "o = w.CreateBrick(); c = o.Clone(); c.AddPolygon(" TRIANGLE "); x = 1;", "error 126"},
        {WORLD "o = w.CreateBrick(); c = o.Clone(); c.SetMapped(1); x = 1;", "error 126"},
        {WORLD "o = w.CreateBrick(); c = o.Clone(); c.Duplicate(); x = 1;", "error 126"},
        {WORLD "o = w.CreateBrick(); c = o.Clone(); c.Save(\"clone.qsb\"); x = 1;", "error 126"},
        // The clone's switches are its source's; deleting the source deletes its clones.
        {WORLD "o = w.CreateBrick(); c = o.Clone(); c.Hide(); a = o.IsVisible(); o.SetWireFrame(1);"
               "x = a * 10 + c.IsWireFrame();", "1"},
        {WORLD "o = w.CreateBrick(); c = o.Clone(); o.SetAnimMode(2); e = o.Clone(); x = e.GetAnimMode(); Delete o;"
               "x = x * 10 + w.GetNObjects();", "20"},
        // A copy has its own mesh frames, the source's name, and its place unless given one; an
        // object of a class that is no place gives none.
        {FRAMES "o.SetPosition(5, 0, 0); d = o.Duplicate(); e = o.Duplicate(s);"
               "x = d.GetNMeshFrames() * 1000 + w.GetNObjects() * 10 + d.GetX() + e.GetX() * 100 + (d != o);", "11641"},
        {WORLD "o = w.CreateBrick(); o.SetName(\"Crate\"); d = o.Duplicate(2, 0, 0); Delete o;"
               "x = d.GetName() + d.GetNPolygons() + d.GetX();", "Crate122"},
        {WORLD "o = New Object(w); x = o.Duplicate() == 0;", "0"},
        {WORLD "o = w.CreateBrick(); o.SetWireFrame(1); a = o.IsWireFrame(); o.SetWireFrame(0); o.SetFlat(1);"
               "x = a * 100 + o.IsWireFrame() * 10 + o.IsMapped();", "110"},
        // A static object is merged into the world's octree: its engine object, and so its
        // Object, goes; the others stay.
        {WORLD "a = w.CreateBrick(); b = w.CreateBrick(); a.SetStatic(); c = New Camera(w, s); w.Optimize(c);"
               "b.SetPosition(5, 0, 0); x = (a == 0) * 10 + b.GetX();", "15"},
    };
    CheckScripts(cases);
}

// A scaled brick draws scaled (its faces filled flat): one and a half times as wide it reaches
// further left and right but not higher; 1.3 times in every direction, higher too; three times,
// across the whole view, and into it from beside it. Scaling before the first frame and after one
// both show.
TEST(Object, ScaledBrickDrawsScaled)
{
#define BRICK WORLD "c = New Camera(w, s); c.SetBackgroundColor(0x00FF00); b = w.CreateBrick(100, 100, 100); b.SetPosition(0, 0, 400); w.GetMaterial(0).SetFlat(1); "
#define PROBES "c.Render(); x = s.GetPixel(10, 24) + \",\" + s.GetPixel(53, 24) + \",\" + s.GetPixel(32, 4);"
    const ScriptCase cases[] = {
        {BRICK PROBES, "65280,65280,65280"},
        {BRICK "b.Scale(1.5, 1, 1); " PROBES, "255,255,65280"},
        {BRICK "b.Scale(1.3); " PROBES, "255,255,255"},
        {BRICK "c.Render(); b.Scale(, 1.2); " PROBES, "65280,65280,255"},
        {BRICK "b.Scale(3); c.Render(); x = s.GetPixel(0, 0) + \",\" + s.GetPixel(63, 47);", "255,255"},
        // Beside the view unscaled, reaching into it scaled: not culled by its unscaled size.
        {BRICK "b.SetPosition(200, 0, 400); c.Render(); x = s.GetPixel(62, 24); b.Scale(3); c.Render(); x = x + \",\" + s.GetPixel(62, 24);", "65280,255"},
    };
#undef PROBES
#undef BRICK
    CheckScripts(cases);
}

// A new shape's size is known at once, before any frame: the sizes it was made with, and the
// same as after a frame.
TEST(Object, NewShapesKnowTheirSizeAtOnce)
{
#define SIZES "x.GetWidth() + \",\" + x.GetHeight() + \",\" + x.GetDepth()"
    struct Case {
        const char* make;
        const char* size;  // empty: only the same after a frame
    };
    const Case cases[] = {
        {"w.CreateBrick(100, 50, 150)", "100,50,150"},
        {"w.CreateBrick(\"wide\", 20)", "100,20,150"},
        {"w.CreatePyramid(100, 150, 200)", ""},
        {"w.CreatePlane(100, 50)", ""},
        {"w.CreateSphere(50, 60, 70, 8, 6)", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.make);
        ScriptRun run = Run3D(std::string(WORLD "x = ") + c.make + "; at = " SIZES "; c = New Camera(w, s);"
                              "x.SetPosition(0, 0, 500); c.Render(); drawn = " SIZES ";");
        ASSERT_EQ(run.code, 0) << run.message;
        EXPECT_EQ(run.Global("at"), run.Global("drawn"));
        EXPECT_NE(run.Global("at"), "0,0,0");
        if (*c.size) {
            EXPECT_EQ(run.Global("at"), c.size);
        }
    }
#undef SIZES
}
