// The World and Camera classes on a memory surface: construction errors, finders, the ambient
// light, shapes, cameras, and a brick drawn through the software renderer.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/ClassRegistry.h"
#include "core/InterpretorServices.h"
#include "core/MemoryOutputStream.h"
#include "engine3d/L3DCamera.h"
#include "engine3d/L3DWorld.h"
#include "engine3d/LBaseCamera.h"
#include "engine3d/LBaseTexture.h"
#include "engine3d/LMaterial.h"
#include "engine3d/LPolygon.h"
#include "engine3d/LTexture.h"
#include "scenefiles/QsbScene.h"
#include "script3d/CICamera.h"
#include "script3d/CIWorld.h"
#include "surface/filters/ImageFltManager.h"
#include "tests/core/AppModels.h"
#include "tests/scenefiles/SceneWorld.h"
#include "tests/script3d/Script3DRun.h"

#define WORLD "s = New Surface(64, 48, 32); w = New World(s); "
#define CAMERA WORLD "c = New Camera(w, s); "

TEST(World, ConstructionAndFinders)
{
    const ScriptCase cases[] = {
        {"w = New World(); x = 1;", "error 98"},
        {"s = New Surface(64, 48, 32); w = New World(s, \"scene.qsb\"); x = 1;", "error 17"},
        // No 3D bank: the index is ignored and the world is empty.
        {"s = New Surface(64, 48, 32); w = New World(s, 5); x = w.GetNObjects();", "0"},
        {WORLD "x = w.GetObject();", "0"},
        {WORLD "b = w.CreateBrick(); x = w.GetObject() == b;", "1"},
        {WORLD "b = w.CreateBrick(); x = w.GetObject(-1);", "0"},
        {WORLD "b = w.CreateBrick(); x = w.GetObject(w.GetNObjects());", "0"},
        {WORLD "b = w.CreateBrick(); b.SetName(\"Wall\"); x = w.GetObject(\"wall\") == b;", "1"},
        {WORLD "a = w.CreateBrick(); b = w.CreateBrick(); c = w.CreateBrick(); a.SetName(\"W\"); c.SetName(\"W\");"
               "x = w.GetObject(a) == c;", "1"},
        {WORLD "a = w.CreateBrick(); a.SetName(\"W\"); x = w.GetObject(a);", "0"},
        {WORLD "a = w.CreateBrick(); x = a == w.GetObject(0);", "1"},
    };
    CheckScripts(cases);
}

TEST(World, AmbientLightAndShapes)
{
    const ScriptCase cases[] = {
        {WORLD "w.SetLightColor(0x0000FF); x = w.GetLightColor();", "255"},
        {WORLD "w.SetNight(40); w.SetNight(); x = w.GetNight();", "40"},
        {WORLD "w.SetLightIntensity(70); w.SetLightIntensity(); x = w.GetLightIntensity();", "70"},
        {WORLD "w.SetLightIntensity(300); x = w.GetLightIntensity();", "255"},
        {WORLD "o = w.CreateSphere(10, 10, 10, 0, 0); x = w.GetNObjects();", "1"},
        {WORLD "o = w.CreateSphere(10, 10, 10, -1); x = 1;", "error 14"},
        {WORLD "o = w.CreateSphere(10, 10, 10, 4, 4, 4); x = 1;", "error 13"},
        {WORLD "o = w.CreateBrick(\"x\", 20); x = o.GetCollisionRadius() > 0;", "1"},
        {WORLD "o = w.CreateBrick(10, -1); x = 1;", "error 14"},
        {WORLD "o = w.CreatePyramid(); p = w.CreatePlane(); x = w.GetNObjects();", "2"},
        {WORLD "for (i = 0; i < 10; i++) { o = w.CreateBrick(); } w.SetStatic(999); c = New Camera(w, s);"
               "x = w.Optimize(c);", "0"},
        {WORLD "x = w.Optimize(3);", "error 47"},
        {WORLD "w.SetBackFacesCulling(0); x = w.IsBackFacesCulling();", "0"},
        {WORLD "x = w.COLLISION_FLAG_LEFT + w.ONLYWORLD;", "-1985019884"},
    };
    CheckScripts(cases);
}

TEST(World, CameraList)
{
    const ScriptCase cases[] = {
        {CAMERA "x = w.GetNCameras();", "1"},
        {CAMERA "c2 = New Camera(w, s); x = w.GetNCameras() * 10 + (w.GetCamera(0) == c) + 2 * (w.GetCamera(c) == c2);", "23"},
        // A second camera takes over the surface's view.
        {CAMERA "t = New Surface(32, 32, 32); c2 = New Camera(w, t); x = w.GetNCameras();", "2"},
        {CAMERA "c.SetRender(0); x = w.GetNCameras();", "1"},
        {CAMERA "Delete c; x = w.GetNCameras();", "0"},
        // A deleted target surface takes its camera.
        {CAMERA "Delete s; x = w.GetNCameras();", "0"},
        {"s = New Surface(64, 48, 32); x = New Camera(3);", "error 50"},
    };
    CheckScripts(cases);
}

// The engine cameras belong to the world's camera list: a Camera deleted takes its engine
// camera out of the list, and a World deleted takes its Cameras.
TEST(Camera, EngineCameraBelongsToTheWorldList)
{
    ScriptRun run = Run3D(CAMERA "t = New Surface(32, 32, 32); c2 = New Camera(w, t); c3 = New Camera(w, t); Delete c2;"
                                 "w.ShowCameras(); c3.Render(); w.HideCameras();");
    ASSERT_EQ(run.code, 0) << run.message;
    auto* world = static_cast<CIWorld*>(run.interpretor->FirstObjectOfClass(CLASS_World));
    ASSERT_NE(world, nullptr);
    ASSERT_NE(world->Engine(), nullptr);
    LBaseCamera& list = *world->Engine()->cameras;
    ASSERT_EQ(list.count, 2);
    auto* camera = static_cast<CICamera*>(run.interpretor->FirstObjectOfClass(CLASS_Camera));
    ASSERT_NE(camera, nullptr);
    EXPECT_NE(list.FindNode(camera->Engine()), nullptr);
    for (LDataLinkNode* n = list.head; n; n = n->next)
        EXPECT_FALSE(static_cast<L3DCamera*>(n->data)->IsVisible()) << "hidden again";

    const ScriptCase cases[] = {
        {CAMERA "Delete w; x = w == 0;", "1"},
        // Its Cameras die with the World.
        {CAMERA "c2 = New Camera(w, s); Delete w; x = (c == 0) + (c2 == 0);", "2"},
    };
    CheckScripts(cases);
}

TEST(Camera, Projection)
{
    const ScriptCase cases[] = {
        {CAMERA "c.SetFocus(200); x = c.GetFocus();", "179"},
        {CAMERA "c.SetFocus(5); x = c.GetFocus();", "10"},
        {CAMERA "c.SetMaxVisibleDistance(100); x = c.GetMaxVisibleDistance();", "500"},
        {CAMERA "c.SetMaxVisibleDistance(1000); c.SetMaxVisibleDistance(); x = c.GetMaxVisibleDistance();", "65536"},
        {CAMERA "c.SetMinVisibleDistance(50); c.SetMinVisibleDistance(); x = c.GetMinVisibleDistance();", "20"},
        {CAMERA "c.SetMinVisibleDistance(-5); x = c.GetMinVisibleDistance();", "0"},
        {CAMERA "c.SetFogColor(0xFF0000); x = c.GetFogColor();", "16711680"},
        {CAMERA "c.SetFogMaxZPosition(1000); c.SetFogMinZPosition(3000); x = c.GetFogMaxZPosition() >= 3000;", "1"},
        {CAMERA "c.EnableFog(2); x = 1;", "error 115"},
        {CAMERA "c.EnableFog(); x = c.IsFogEnabled();", "1"},
        {CAMERA "x = c.FindObjectAt(1, 1, 1);", "error 109"},
        {CAMERA "x = c.FindObjectAt(1);", "error 115"},
        {CAMERA "b = w.CreateBrick(); b.Hide(); x = c.GetVisibility(b);", "3"},
        {CAMERA "x = c.GetVisibility(s);", "error 109"},
        {CAMERA "b = w.CreateBrick(); b.SetPosition(0, 0, 1000); x = c.GetVisibility(b);", "1"},
        {CAMERA "b = w.CreateBrick(); b.SetPosition(0, 0, -1000); x = c.GetVisibility(b);", "3"},
        {CAMERA "x = c.GetSpeed();", "0"},
    };
    CheckScripts(cases);
}

// A brick in front of the camera is drawn over the renderer's background (green) in the
// default material's blue; moved aside, the background shows where it was; without camera the
// 2D picture is back.
TEST(Camera, RendersABrickIntoTheSurface)
{
    ScriptRun run = Run3D(CAMERA
                          "c.SetBackgroundColor(0x00FF00); b = w.CreateBrick(100, 100, 100); b.SetPosition(0, 0, 400);"
                          "c.Render(); centre = s.GetPixel(32, 24); corner = s.GetPixel(0, 0); n = c.GetNPolygons();"
                          "b.AddPosition(300); c.Render(); moved = s.GetPixel(32, 24);"
                          "c.SetRender(0); s.Clear(0xFF0000); flat = s.GetPixel(32, 24);");
    ASSERT_EQ(run.code, 0) << run.message;
    EXPECT_EQ(run.Global("corner"), "65280");
    EXPECT_EQ(run.Global("centre"), "255");
    EXPECT_EQ(run.Global("n"), "2");  // the front face, two triangles
    EXPECT_EQ(run.Global("moved"), "65280");
    EXPECT_EQ(run.Global("flat"), "16711680");
}

// The background picture: a Surface or a file, the rectangle's fractions of the view, a new
// "Background Material" the first time and the same texture reloaded afterwards; the errors.
TEST(World, SetBackground)
{
#define RED WORLD "c = New Camera(w, s); c.SetBackgroundColor(0x00FF00); p = New Surface(16, 16, 32); p.Clear(0xFF0000); "
    const ScriptCase cases[] = {
        {RED "x = w.SetBackground(p); c.Render(); x = x + \",\" + s.GetPixel(0, 0) + \",\" + s.GetPixel(63, 47);", "1,16711680,16711680"},
        // Half the view's width and height: the renderer's background shows beyond.
        {RED "w.SetBackground(p, 0.5, 0.5); c.Render(); x = s.GetPixel(10, 10) + \",\" + s.GetPixel(50, 40);", "16711680,65280"},
        {RED "n = w.GetNMaterials(); w.SetBackground(p); m = w.GetMaterial(\"Background Material\");"
             "x = (w.GetNMaterials() - n) + \",\" + (m.GetTexture().GetSurface() == p);", "1,1"},
        // Again: the background's texture takes the new picture; no texture or material is added.
        {RED "w.SetBackground(p); n = w.GetNTextures() * 10 + w.GetNMaterials(); q = New Surface(8, 8, 32); q.Clear(0x0000FF);"
             "w.SetBackground(q, 1, 1, 1, 1, 0); c.Render(); x = (w.GetNTextures() * 10 + w.GetNMaterials() - n) + \",\" + s.GetPixel(5, 5);", "0,255"},
        {RED "x = w.SetBackground(New Vector());", "error 14"},
        {RED "x = w.SetBackground(1, 1);", "error 14"},
        {RED "x = w.SetBackground(\"missing.png\");", "error 58"},
    };
#undef RED
    CheckScripts(cases);
}

// The World's Scale: every object that is not static, by factors that default to 1; a static
// object keeps its size.
TEST(World, ScaleScalesTheObjectsThatAreNotStatic)
{
#define BRICK CAMERA "c.SetBackgroundColor(0x00FF00); b = w.CreateBrick(100, 100, 100); b.SetPosition(0, 0, 400); w.GetMaterial(0).SetFlat(1); "
#define PROBES "c.Render(); x = x + \",\" + s.GetPixel(10, 24) + \",\" + s.GetPixel(32, 4);"
    const ScriptCase cases[] = {
        {BRICK "x = w.Scale(1.5);" PROBES, "1,255,65280"},
        {BRICK "x = w.Scale();" PROBES, "1,65280,65280"},
        {BRICK "b.SetStatic(); w.Optimize(c); x = w.Scale(3);" PROBES, "1,65280,65280"},
    };
#undef PROBES
#undef BRICK
    CheckScripts(cases);
}

// Pairs are unordered and queued once; a frame's flush posts one OnCollisions event and
// empties the queue; without a handler the pairs stay queued and nothing is posted.
TEST(World, CollisionPairs)
{
    struct Case {
        const char* handler;
        int pairs[3][2];
        size_t queued;
        uint32_t posted;
        size_t left;
    };
    const Case cases[] = {
        {"w.OnCollisions = PairsSeen;", {{0, 1}, {0, 1}, {1, 0}}, 1, 1, 0},
        {"w.OnCollisions = PairsSeen;", {{0, 1}, {1, 2}, {2, 0}}, 3, 1, 0},
        {"", {{0, 1}, {1, 2}, {1, 2}}, 2, 0, 2},
    };
    for (const Case& c : cases) {
        ScriptRun run = Run3D(std::string(WORLD "o0 = w.CreateBrick(); o1 = w.CreateBrick(); o2 = w.CreateBrick();"
                                                "Function PairsSeen(ww, nn, ll) { }") +
                              c.handler);
        ASSERT_EQ(run.code, 0) << run.message;
        auto* world = static_cast<CIWorld*>(run.interpretor->FirstObjectOfClass(CLASS_World));
        CIBaseClassImpl* objects[3] = {};
        for (CIBaseClassImpl* o = run.interpretor->FirstObjectOfClass(CLASS_Object); o; o = o->m_liveNext)
            objects[(o->GetInstanceNumber() - 1) % 3] = o;
        for (const auto& pair : c.pairs)
            world->AddCollisionPair(objects[pair[0]], objects[pair[1]]);
        EXPECT_EQ(world->PendingPairCount(), c.queued) << c.handler;
        const uint32_t before = run.interpretor->PendingEventCount();
        world->FlushCollisions();
        EXPECT_EQ(run.interpretor->PendingEventCount() - before, c.posted) << c.handler;
        EXPECT_EQ(world->PendingPairCount(), c.left) << c.handler;
    }
}

TEST(World, SceneFiles)
{
    std::filesystem::remove_all("wf_level_textures");
    {
        // A text scene with one object, and the first bytes of a model file.
        std::ofstream qsp("wf_scene.qsp", std::ios::binary);
        qsp << "[SCRIPT_INFORMATION]\r\nSCR_Version = 1068708663\r\n\r\n[BASECLUSTER]\r\n"
               "BCL_NbDynamicObj = 1\r\n\r\n[OBJECT]\r\nOBJ_ObjName = 'Car'\r\n";
        std::ofstream md2("wf_model.md2", std::ios::binary);
        md2 << "IDP2" << char(8) << std::string(63, char(0));
    }
    const ScriptCase cases[] = {
        // The count before the load comes back; the loaded objects follow.
        {WORLD "a = w.CreateBrick(); b = w.CreateBrick(); w.Save(\"wf_level.qsb\"); v = New World(s);"
               "for (i = 0; i < 4; i++) { v.CreateBrick(); } x = v.Load(\"wf_level.qsb\") * 10 + v.GetNObjects();",
         "46"},
        {WORLD "x = w.Load(\"wf_level.qsb\", 5);", "error 63"},
        {WORLD "x = w.Load(\"wf_level.qsb\", w.ONLYCAMERA) + w.GetNObjects();", "2"},
        {WORLD "x = w.Load(\"wf_none.qsb\");", "error 17"},
        {WORLD "o = w.LoadObject(\"wf_scene.qsp\", \"Car\"); x = w.GetNObjects();", "1"},
        {WORLD "o = w.LoadObject(\"wf_scene.qsp\", \"Boat\"); x = 1;", "error 51"},
        {WORLD "o = w.LoadObject(\"wf_model.md2\", \"Car\"); x = 1;", "error 62"},
        {"s = New Surface(64, 48, 32); w = New World(s, \"wf_level.qsb\"); x = w.GetNObjects();", "2"},
    };
    CheckScripts(cases);
    EXPECT_TRUE(std::filesystem::is_directory("wf_level_textures"));
    for (const char* f : {"wf_level.qsb", "wf_scene.qsp", "wf_model.md2"})
        std::filesystem::remove(f);
    std::filesystem::remove_all("wf_level_textures");
}

// A save writes the images of Textures that show a surface: without an image extension as
// PNG with ".png" added to the file and to the name the scene records, ".bmp" as BMP and
// ".JPG" as JPEG. The PNG read back gives the surface's colour.
TEST(World, SaveWritesTextureImages)
{
    std::filesystem::remove_all("wt_tex_textures");
    CImageFltManager filters;
    ASSERT_EQ(filters.CreateFilters(nullptr), 0);
    // The test keeps the filters: shutdown gives them back to nothing.
    InterpretorServices services = {};
    services.deleteImageFilters = [](CImageFltManager*) {};
    SetInterpretorServices(&services);
    const auto withFilters = [&](CInterpretor& in) { in.SetImageFilters(&filters); };
    std::string plain;  // the Texture's name, without extension
    {
        ScriptRun run = Run3D(WORLD "p = New Surface(8, 4, 32); p.Clear(0xFF0000); t = New Texture(w, p);"
                                    "u = New Texture(w, 16, 8, \"Paper.bmp\"); u.GetSurface().Clear(0x0000FF);"
                                    "v = New Texture(w, 16, 8, \"Shot.JPG\"); w.Save(\"wt_tex.qsb\"); x = t.GetName();",
                              withFilters);
        ASSERT_EQ(run.code, 0) << run.message;
        plain = run.Global("x");
    }
    // The engine joins the folder and the name with a backslash: on the host that is one name.
    const auto written = [](const char* name) { return std::string("wt_tex_textures\\") + name; };
    const auto head = [](const std::string& path, size_t n) {
        std::ifstream in(path, std::ios::binary);
        std::string bytes(n, '\0');
        in.read(bytes.data(), std::streamsize(n));
        return in ? bytes : std::string();
    };
    EXPECT_EQ(head(written((plain + ".png").c_str()), 4), "\x89PNG");
    EXPECT_FALSE(std::filesystem::exists(written(plain.c_str())));
    EXPECT_EQ(head(written("Paper.bmp"), 2), "BM");
    EXPECT_EQ(head(written("Shot.JPG"), 3), "\xFF\xD8\xFF");
    std::string bytes;
    {
        // Closed before the clean-up: Windows does not remove an open file.
        std::ifstream scene("wt_tex.qsb", std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(scene), std::istreambuf_iterator<char>());
    }
    EXPECT_NE(bytes.find(plain + ".png"), std::string::npos);
    EXPECT_EQ(bytes.find("Paper.bmp.png"), std::string::npos);

    std::filesystem::copy_file(written((plain + ".png").c_str()), "wt_tex_red.png",
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::copy_file(written("Paper.bmp"), "wt_tex_blue.bmp", std::filesystem::copy_options::overwrite_existing);
    const ScriptCase cases[] = {
        {"q = New Surface(8, 4, 32); q.LoadImage(\"wt_tex_red.png\"); x = q.GetPixel(3, 2);", "16711680"},
        {"q = New Surface(16, 8, 32); q.LoadImage(\"wt_tex_blue.bmp\"); x = q.GetPixel(9, 5);", "255"},
    };
    for (const ScriptCase& c : cases)
        EXPECT_EQ(Outcome(Run3D(c.script, withFilters)), c.expected) << c.script;
    SetInterpretorServices(nullptr);
    for (const char* f : {"wt_tex.qsb", "wt_tex_red.png", "wt_tex_blue.bmp"})
        std::filesystem::remove(f);
    for (const std::string& f : {plain + ".png", std::string("Paper.bmp"), std::string("Shot.JPG")})
        std::filesystem::remove(written(f.c_str()));
    std::filesystem::remove_all("wt_tex_textures");
}

namespace {

// A binary scene of one brick whose material shows the texture file "Paper.bmp".
std::vector<uint8_t> PaperBrickScene()
{
    SceneWorld scene;
    scene.world.textures->loaderCallback = [](LTexture* t, const char*, void*) {
        t->SetPixels(new uint8_t[8](), 4, nullptr, 0, 2, 2, 1, 16, nullptr);
        return 1;
    };
    LTexture* paper = scene.world.textures->LoadTexture("Paper", "Paper.bmp");
    LMaterial* m = scene.world.materials->CreateMaterial("Paper", paper, 0xFFFFFF, 0, nullptr);
    m->SetMapped(1);
    L3DObject* brick = L3DObject::CreateBrick(&scene.world, 10, 10, 10);
    for (LDataLinkNode* n = brick->GetPolygonList()->head; n; n = n->next)
        static_cast<LPolygon*>(n->data)->SetMaterial(m);
    scene.world.AddObject(brick, 1);
    MemoryOutputStream out;
    EXPECT_EQ(SaveWorldQSB(out, &scene.world, 0xFFFE), 1);
    return std::vector<uint8_t>(out.GetData(), out.GetData() + out.GetSize());
}

}  // namespace

// A scene loaded from the 3D bank takes its texture from the Pictures bank; its Texture shows
// no Surface, so a save writes the texture folder's image from the bank's picture.
TEST(World, SaveExportsABankScenesTextureFromThePicturesBank)
{
    std::remove("wb_level_textures\\Paper.bmp");
    const std::string script = "s = New Surface(64, 48, 32); w = New World(s); w.Load('Level'); w.Save('wb_level.qsb');";
    Pack::ElementModel level;
    level.head.name = "Level";
    level.data = PaperBrickScene();
    const Pack::AppModel app =
        MakeApp("Scenes", {MakeBank(ContainerFormat::kBankSources, "Sources", {MakeElement("Main.src", script)}),
                           MakeBank(ContainerFormat::kBankPictures, "Pictures",
                                    {MakePicture("Paper", 16, [](uint32_t, uint32_t y) { return y < 8 ? 0xFF0000u : 0x0000FFu; })}),
                           MakeBank(ContainerFormat::kBank3D, "3D", {level})});
    EXPECT_TRUE(RunPacked3D(app, "world-bank-export.app", 32));

    // The engine joins the folder and the name with a backslash: on the host that is one name.
    std::error_code failed;
    std::filesystem::rename("wb_level_textures\\Paper.bmp", "wb_paper.bmp", failed);
    ASSERT_FALSE(failed) << "no exported image";
    const ScriptCase cases[] = {
        {"q = New Surface(16, 16, 32); q.LoadImage(\"wb_paper.bmp\"); x = q.GetPixel(3, 2) + \",\" + q.GetPixel(12, 12);",
         "16711680,255"},
    };
    ImageFilterServices services;
    for (const ScriptCase& c : cases)
        EXPECT_EQ(Outcome(Run3D(c.script, [](CInterpretor& in) { in.SetImageFilters(&ImageFilterServices::Filters()); })),
                  c.expected);
    for (const char* f : {"wb_level.qsb", "wb_paper.bmp"})
        std::remove(f);
    std::filesystem::remove_all("wb_level_textures");
}

// The group switches act on every object, or on the one at an index (0 when there is none);
// hidden objects leave the frame.
TEST(World, GroupSwitches)
{
    const ScriptCase cases[] = {
        {WORLD "b = w.CreateBrick(); a = w.HideObjects(); v = b.IsVisible(); x = a * 100 + v * 10 + w.ShowObjects() + b.IsVisible();", "102"},
        {WORLD "b = w.CreateBrick(); x = w.ShowObjectBox(0) * 100 + w.ShowObjectBox(5) * 10 + w.HideObjectBox();", "101"},
        {WORLD "b = w.CreateBrick(); x = w.ShowObjectAxis() * 10 + w.HideObjectAxis(3);", "10"},
        {WORLD "b = w.CreateBrick(); x = w.SetCollision(1) * 100 + w.SetCollision(1, 7) * 10 + w.SetCollision(0, 0);", "101"},
        {WORLD "b = w.CreateBrick(); x = w.SetGouraud(1) * 10 + w.SetLambert(0);", "11"},
        // A brick keeps the default material, which shows its outline when asked to be flat.
        {WORLD "b = w.CreateBrick(); a = w.SetWireframe(0); r = b.IsWireFrame(); f = w.SetFlat(1);"
               "x = a * 1000 + r * 100 + f * 10 + b.IsWireFrame();", "1011"},
        {WORLD "l = New Light(w); m = New Light(w); w.HideLights(); a = l.IsVisible() + m.IsVisible(); w.ShowLights();"
               "x = a * 10 + l.IsVisible() + m.IsVisible();", "2"},
        {WORLD "w.ShowAxis(); w.HideAxis(); x = 1;", "1"},
        {CAMERA "c.SetBackgroundColor(0x00FF00); b = w.CreateBrick(100, 100, 100); b.SetPosition(0, 0, 400);"
                "w.HideObjects(); c.Render(); a = s.GetPixel(32, 24); w.ShowObjects(); c.Render(); x = a + \",\" + s.GetPixel(32, 24);",
         "65280,255"},
    };
    CheckScripts(cases);
}

// The grid parts: only X_AXIS, Y_AXIS and Z_AXIS count; HideGrid without arguments hides all,
// ShowGrid without any shows nothing. x lists the pixels off the background after each step.
TEST(Camera, GridShowsAndHides)
{
#define COUNT "c.Render(); n = 0; for (i = 0; i < 64; i++) for (j = 0; j < 48; j++) n += s.GetPixel(i, j) != 0x00FF00; x += n + \",\";"
    ScriptRun run = Run3D(CAMERA "c.SetBackgroundColor(0x00FF00); c.SetPosition(150, -150, -50); x = \"\";" COUNT
                          "c.ShowGrid();" COUNT "c.ShowGrid(3, 16);" COUNT "c.ShowGrid(c.X_AXIS, c.Y_AXIS, c.Z_AXIS);" COUNT
                          "c.HideGrid(5);" COUNT "c.HideGrid();" COUNT "c.ShowGrid(c.X_AXIS, 3);" COUNT
                          "c.HideGrid(c.X_AXIS);" COUNT);
#undef COUNT
    const std::string out = Outcome(run);
    // Nothing, nothing, nothing, all three, all three still, nothing, the X part, nothing.
    int v[8] = {};
    ASSERT_EQ(std::sscanf(out.c_str(), "%d,%d,%d,%d,%d,%d,%d,%d", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7]), 8)
        << out;
    EXPECT_EQ(v[0] + v[1] + v[2], 0) << out;
    EXPECT_GT(v[3], 0) << out;
    EXPECT_EQ(v[4], v[3]) << out;
    EXPECT_EQ(v[5], 0) << out;
    EXPECT_GT(v[6], 0) << out;
    EXPECT_LT(v[6], v[3]) << out;
    EXPECT_EQ(v[7], 0) << out;
}
