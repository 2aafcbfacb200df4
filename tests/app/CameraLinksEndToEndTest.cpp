// End to end: a packed program ties Cameras, Polygons and static geometry to its World and
// reports what it reads back, one "name value" line each:
// - a Camera is an engine object of its world: named and found by name, riding an object,
//   picked by the camera bit, destroyed with the object it rides and with its World;
// - picking and a collision with the static geometry hand out Polygons (with the contact's
//   collision-axis flags), and a Point3D stands for its world coordinates;
// - World.Optimize makes the marked objects static geometry that stops a mover and carries a
//   falling one; a child part that the program never fetched raises OnCollide;
// - the World's switches reach blobs, the octree's materials and the next child of a name.
#include "tests/app/PackedPlayer.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>

namespace {

// The view is 320 x 240: a brick of 100 at depth 400 covers its middle.
std::string Script()
{
    return "Display.SetDisplayInterface(Display.SOFTWARE);\n"
           "win = New Window('Camera links', 320, 240, 10, 10);\n"
           "w = New World(win); c = New Camera(w, win); c.SetBackgroundColor(0x00FF00);\n"
           "r = New File(); r.Create(D + '/result.txt');\n"
           "Function Out(name, value) { r.WriteLn(name + ' ' + value); }\n"
           "c.SetName('Eye'); Out('found', w.GetCamera('eye') == c);\n"
           "b = w.CreateBrick(100, 100, 100); b.SetPosition(0, 0, 400); Program.Wait(200);\n"
           "p = c.FindPolygonAt(160, 120); Out('polygon', p.GetParent() == b); Out('nopolygon', c.FindPolygonAt(1, 1));\n"
           "q = b.GetPoint(0); Out('screen', c.GetScreenX(q) == c.GetScreenX(q.GetXWorld(), q.GetYWorld(), q.GetZWorld()));\n"
           "Out('pointvisible', c.GetVisibility(q));\n"
           "c2 = New Camera(w, New Surface(32, 32, 32)); c2.SetPosition(0, 0, 900); b.Hide(); w.ShowCameras(); c.Render();\n"
           "Out('picked', c.FindObjectAt(160, 120) == c2); b.Show(); w.HideCameras();\n"
           "c2.SetParent(b); b.SetPosition(50, 0, 400); Program.Wait(200); Out('ridden', c2.GetX());\n"
           "Delete b; Out('ridergone', (c2 == 0) + ' ' + w.GetNCameras());\n"
           // A wall and a floor made static geometry.
           "wall = w.CreateBrick(40, 300, 300); wall.SetPosition(300, 0, 900);\n"
           "fm = New Material(w, 0xFF0000); ground = w.CreateBrick(2000, 20, 2000); ground.SetPosition(0, -200, 900);\n"
           "ground.ReplacePolygonMaterial(fm);\n"
           "w.SetStatic(wall); w.SetStatic(ground); Out('optimize', w.Optimize(c));\n"
           "o = w.CreateBrick(40, 40, 40); o.SetPosition(0, 0, 900);\n"
           "pp = 0; ff = -1; Function Hit(hw, ha, hb, hp, hv, hf) { if (hp && ha == o) { pp = hp; ff = hf; } }\n"
           "w.OnCollide = Hit; o.SetCollision(1); o.SetPosition(600, 0, 900, 1);\n"
           "m = w.CreateBrick(40, 40, 40); m.SetPosition(-300, 100, 900); m.SetCollision(1); m.SetGravity(1);\n"
           "Program.Wait(2000);\n"
           "Out('stopped', o.GetX() < 300); Out('contact', (pp.GetNPoints() > 2) + ' ' + ff);\n"
           "Out('landed', m.GetY() > -200);\n"
           // A loaded car's wheel: no script object until it meets the wall.
           "o.SetPosition(0, 0, 900); k = w.CreateBrick(40, 40, 40); k.SetPosition(100, 0, 900); k.SetParent(o);\n"
           "o.Save(D + '/car.qsb'); Delete o; Delete m; d = w.LoadObject(D + '/car.qsb');\n"
           "childhits = 0; Function ChildHit(hw, ha, hb, hp, hv, hf) { if (ha != d) { childhits++; } }\n"
           "w.OnCollide = ChildHit; d.SetCollision(1); w.SetCollision(1); d.SetPosition(600, 0, 900, 1);\n"
           "Program.Wait(1500);\n"
           "Out('childhit', childhits > 0);\n"
           "a1 = w.CreateBrick(); a1.SetName('W'); holder = w.CreateBrick(); a2 = w.CreateBrick(); a2.SetName('W');\n"
           "a2.SetParent(holder);\n"
           "Out('nextchild', w.GetObject(a1) == a2);\n"
           "mat = New Material(w); bl = New Blob(w, 0, 0, 400, mat, 30, 30); w.HideBlobs(); Out('blob', bl.IsVisible());\n"
           // The static floor's material turns to wire frames.
           "w.SetWireframe(1); Out('wireframe', fm.IsWireFrame());\n"
           "Delete w; Out('cameragone', c == 0);\n"
           "r.Close(); Program.End();\n";
}

}  // namespace

TEST(CameraLinksEndToEnd, CamerasPolygonsAndStaticGeometry)
{
    PackedRun run("packed_camera_links", Script());
    ASSERT_TRUE(run.Player().Started());
    if (!run.WaitFor("result.txt"))
        FAIL() << "the application never reported: " << run.Player().Finish();
    EXPECT_EQ(run.Player().Finish(), "");
    EXPECT_EQ(run.Player().ExitCode(), 0u);
    std::map<std::string, std::string> got;
    std::istringstream lines(run.Read("result.txt"));
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const size_t space = line.find(' ');
        got[line.substr(0, space)] = space == std::string::npos ? "" : line.substr(space + 1);
    }
    const struct {
        const char* name;
        const char* expected;
    } cases[] = {
        {"found", "1"},      {"polygon", "1"},  {"nopolygon", "0"}, {"screen", "1"},    {"pointvisible", "1"},
        {"picked", "1"},     {"ridden", "50"},  {"ridergone", "1 1"}, {"optimize", "0"}, {"stopped", "1"},
        {"contact", "1 8"}, {"landed", "1"},   {"childhit", "1"},  {"nextchild", "1"}, {"blob", "0"},
        {"wireframe", "1"},  {"cameragone", "1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(got[c.name], c.expected) << c.name;
}
