// What ties Cameras, Polygons and the static geometry to the rest of a World: a Camera is an
// engine object of its world (named, parented, shown, falling, colliding, found by the World
// and by picking) that dies with its engine camera and its World; picking and collisions hand
// out Polygons; World.Optimize turns the marked objects into geometry that stops and carries
// movers; the World's group switches reach blobs, zones and the octree.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/ClassRegistry.h"
#include "core/Interpretor.h"
#include "engine3d/L3DWorld.h"
#include "engine3d/L3DZone.h"
#include "script3d/CIWorld.h"
#include "tests/script3d/Script3DRun.h"

#define CAMERA "s = New Surface(64, 48, 32); w = New World(s); c = New Camera(w, s); "
// A brick filling the middle of the view.
#define BRICK CAMERA "b = w.CreateBrick(100, 100, 100); b.SetPosition(0, 0, 400); "
// A wall standing across a mover's way along x, made static geometry.
#define WALL CAMERA "o = w.CreateBrick(40, 40, 40); o.SetPosition(0, 0, 600); wall = w.CreateBrick(40, 300, 300);" \
                    "wall.SetPosition(300, 0, 600); w.SetStatic(wall); r = w.Optimize(c); "

TEST(CameraLinks, CameraIsAnEngineObjectOfItsWorld)
{
    const ScriptCase cases[] = {
        {CAMERA "c.SetName(\"Eye\"); x = c.GetName();", "Eye"},
        {CAMERA "c.SetName(\"Eye\"); x = (w.GetCamera(\"eye\") == c) * 10 + (w.GetCamera(\"Ear\") == 0);", "11"},
        {CAMERA "t = New Surface(32, 32, 32); c2 = New Camera(w, t); x = (w.GetCamera(1) == c2) * 10 + (w.GetCamera(c) == c2);",
         "11"},
        // A camera riding an object follows it, and an object can ride a camera.
        {BRICK "c.SetParent(b); x = (c.GetParent() == b) * 10 + b.GetNChildren();", "11"},
        {BRICK "c.SetParent(b); b.SetPosition(100, 0, 400); c.Render(); x = c.GetX();", "100"},
        {BRICK "c.SetParent(b); c.SetParent(0); x = (c.GetParent() == 0) * 10 + w.GetNObjects();", "11"},
        {BRICK "b.SetParent(c); x = (b.GetParent() == c) * 10 + (c.GetChild(0) == b);", "11"},
        {BRICK "b.SetName(\"Kid\"); b.SetParent(c); x = c.FindChild(\"kid\") == b;", "1"},
        {CAMERA "w.ShowCameras(); c.Hide(); a = c.IsVisible(); c.Show(); x = a * 10 + c.IsVisible();", "1"},
        {CAMERA "c.SetGravity(1); Program.Wait(500); x = c.GetY() < -10;", "1"},
        // With collision on, the static wall stops the camera too.
        {WALL "c.SetPosition(0, 0, 600); c.SetCollision(1); c.SetPosition(600, 0, 600, 1); Program.Wait(1500); x = c.GetX() < 280;",
         "1"},
        {WALL "c.SetPosition(0, 0, 600); c.SetPosition(600, 0, 600, 1); Program.Wait(1500); x = c.GetX();", "600"},
    };
    CheckScripts(cases);
}

TEST(CameraLinks, CameraDiesWithItsEngineCameraAndItsWorld)
{
    const ScriptCase cases[] = {
        {CAMERA "Delete w; x = c == 0;", "1"},
        {CAMERA "t = New Surface(32, 32, 32); c2 = New Camera(w, t); Delete w; x = (c == 0) + (c2 == 0);", "2"},
        // Riding an object that goes, the engine camera goes with it, and so the Camera.
        {BRICK "t = New Surface(32, 32, 32); c2 = New Camera(w, t); c2.SetParent(b); Delete b;"
               "x = (c2 == 0) * 10 + w.GetNCameras();", "11"},
    };
    CheckScripts(cases);
}

TEST(CameraLinks, EngineCamerasGetCameraObjects)
{
    const ScriptCase cases[] = {
        // The camera bit of picking finds the other camera's marker.
        {CAMERA "t = New Surface(32, 32, 32); c2 = New Camera(w, t); c2.SetPosition(0, 0, 600); w.ShowCameras(); c.Render();"
                "x = (c.FindObjectAt(32, 24, 126) == c2) * 10 + (c.FindObjectAt(32, 24, 2) == 0);", "11"},
        {BRICK "b.SetParent(c); x = b.GetParent() == c;", "1"},
    };
    CheckScripts(cases);
}

TEST(CameraLinks, PickingAndPointsGivePolygons)
{
    const ScriptCase cases[] = {
        {BRICK "c.Render(); p = c.FindPolygonAt(32, 24); x = (p.GetParent() == b) * 10 + (c.FindPolygonAt(1, 1) == 0);",
         "11"},
        {BRICK "c.Render(); x = c.FindPolygonAt(32, 24).GetNPoints();", "3"},
        {CAMERA "x = c.FindPolygonAt(3);", "error 21"},
        // The static geometry belongs to no Object.
        {BRICK "w.SetStatic(b); w.Optimize(c); c.Render(); x = c.FindPolygonAt(32, 24);", "0"},
        // A Point3D gives its world coordinates.
        {BRICK "c.Render(); p = b.GetPoint(0);"
               "x = (c.GetScreenX(p) == c.GetScreenX(p.GetXWorld(), p.GetYWorld(), p.GetZWorld())) * 10 +"
               "(c.GetScreenY(p) == c.GetScreenY(p.GetXWorld(), p.GetYWorld(), p.GetZWorld()));", "11"},
        {BRICK "c.Render(); x = c.GetVisibility(b.GetPoint(0));", "1"},
        {BRICK "b.SetPosition(0, 0, -400); c.Render(); x = c.GetVisibility(b.GetPoint(0));", "3"},
        {CAMERA "x = c.GetScreenX(s);", "error 14"},
    };
    CheckScripts(cases);
}

// Optimize builds the octree of the marked objects: a mover stops at it and reports the
// wall's polygon and its collision-axis flags; a falling object lands on a floor.
TEST(CameraLinks, OptimizedGeometryStopsAndCarries)
{
    const std::string contact = WALL "pp = 0; ff = -1; Function Hit(hw, ha, hb, hp, hv, hf) { if (hp) { pp = hp; ff = hf; } }"
                                     "w.OnCollide = Hit; o.SetCollision(1); o.SetPosition(600, 0, 600, 1); Program.Wait(1500);"
                                     "x = (pp.GetNPoints() > 2) * 10 + ff;";
    const ScriptCase cases[] = {
        {WALL "x = r;", "0"},
        {WALL "o.SetCollision(1); o.SetPosition(600, 0, 600, 1); Program.Wait(1500); x = o.GetX() < 300;", "1"},
        // The wall's face towards the mover: COLLISION_FLAG_RIGHT.
        {contact.c_str(), "18"},
        {CAMERA "o = w.CreateBrick(40, 40, 40); o.SetPosition(0, 100, 600); f = w.CreateBrick(1000, 20, 1000);"
                "f.SetPosition(0, -100, 600); w.SetStatic(f); w.Optimize(c); o.SetCollision(1); o.SetGravity(1);"
                "Program.Wait(3000); x = o.GetY() > -100;", "1"},
    };
    CheckScripts(cases);
}

// A child part that the script never fetched (a loaded car's wheel sticking out towards the
// wall) collides too: OnCollide names its new Object.
TEST(CameraLinks, ChildPartsRaiseCollisions)
{
    const ScriptCase cases[] = {
        {WALL "k = w.CreateBrick(40, 40, 40); k.SetPosition(100, 0, 600); k.SetParent(o); o.Save(\"cl_car.qsb\"); Delete o;"
              "d = w.LoadObject(\"cl_car.qsb\"); hits = 0; Function Hit(hw, ha, hb, hp, hv, hf) { if (ha != d) { hits++; } }"
              "w.OnCollide = Hit; d.SetCollision(1); w.SetCollision(1); d.SetPosition(600, 0, 600, 1); Program.Wait(1500);"
              "x = (hits > 0) * 10 + d.GetNChildren();", "11"},
    };
    CheckScripts(cases);
    std::remove("cl_car.qsb");
}

// The World's switches: blobs and zones shown and hidden, render modes reaching the octree,
// and GetObject walking on to the next child of the same name.
TEST(CameraLinks, WorldSwitchesReachEveryPart)
{
    const ScriptCase cases[] = {
        {CAMERA "m = New Material(w); bl = New Blob(w, 0, 0, 400, m, 30, 30); w.HideBlobs(); a = bl.IsVisible();"
                "w.ShowBlobs(); x = a * 10 + bl.IsVisible();", "1"},
        // The render modes reach the materials of the static geometry.
        {CAMERA "m = New Material(w, 0xFF0000); f = w.CreateBrick(2000, 20, 2000); f.ReplacePolygonMaterial(m);"
                "w.SetStatic(f); w.Optimize(c); c.Render(); w.SetWireframe(1); a = m.IsWireFrame(); w.SetWireframe(0);"
                "x = a * 10 + m.IsWireFrame();", "10"},
        {BRICK "a = w.CreateBrick(); a.SetName(\"W\"); p = w.CreateBrick(); k = w.CreateBrick(); k.SetName(\"W\"); k.SetParent(p);"
               "x = (w.GetObject(a) == k) * 10 + (w.GetObject(k) == 0);", "11"},
    };
    CheckScripts(cases);
}

// HideZones and ShowZones hide and show every zone's box.
TEST(CameraLinks, ZoneBoxesFollowTheWorldSwitches)
{
    const struct {
        const char* script;
        int shown;
    } cases[] = {
        {CAMERA "z = New Zone(w, c, 10, 20); w.HideZones();", 0},
        {CAMERA "z = New Zone(w, c, 10, 20); w.HideZones(); w.ShowZones();", 1},
    };
    for (const auto& c : cases) {
        ScriptRun run = Run3D(c.script);
        ASSERT_EQ(run.code, 0) << run.message;
        auto* world = static_cast<CIWorld*>(run.interpretor->FirstObjectOfClass(CLASS_World));
        ASSERT_TRUE(world && world->Engine() && world->Engine()->zones->head) << c.script;
        auto* zone = static_cast<L3DZone*>(world->Engine()->zones->head->data);
        EXPECT_EQ(zone->IsBoundingBoxShown(), c.shown) << c.script;
    }
}
