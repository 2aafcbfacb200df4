// End to end: packed programs load scene files into Worlds on their Windows and read the
// frames' pixels through the software renderer.
// - A World built by the program is saved as a binary scene on disk and drawn again from it.
// - The application's 3D bank holds a binary scene (three coloured bricks and a plane whose
//   texture is in the Pictures bank), a text scene, an MD2 model and a 3DS model, each written
//   here. Each loads into a World of its own with a Camera and a Light; the binary scene is
//   then saved to disk, its texture exported from the Pictures bank, and loaded back from
//   there, drawing the same pixels.
#include "core/ContainerFormat.h"
#include "core/MemoryOutputStream.h"
#include "engine3d/LBaseTexture.h"
#include "engine3d/LMaterial.h"
#include "engine3d/LPolygon.h"
#include "engine3d/LTexture.h"
#include "scenefiles/QsbScene.h"
#include "scenefiles/QspTextWriter.h"
#include "tests/app/PackedPlayer.h"
#include "tests/core/AppModels.h"
#include "tests/scenefiles/SceneBytes.h"
#include "tests/scenefiles/SceneWorld.h"
#include "tools/pack/ContainerWriter.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kGreen = 0x00FF00;

// 0x00RRGGBB as the engine and the files hold colours, 0x00BBGGRR.
constexpr uint32_t Bgr(uint32_t rgb) { return (rgb & 0xFF) << 16 | (rgb & 0xFF00) | (rgb >> 16 & 0xFF); }

// Where a point before a camera at the origin looking along +z falls in the 320 x 240 view:
// the default 30-degree field spans the width, the height at the same scale, y up.
struct Pixel {
    int x, y;
};
Pixel Project(float x, float y, float z)
{
    const float scale = 160.0f / std::tan(15.0f * 3.14159265f / 180.0f) / z;
    return {int(std::lround(160.0f + x * scale)), int(std::lround(120.0f - y * scale))};
}

// The texture picture: four 8 x 8 squares, top row first.
constexpr uint32_t kQuadrants[2][2] = {{0xFF0000, 0x0000FF}, {0xFFFF00, 0xFF00FF}};

Pack::ElementModel Quadrants()
{
    return MakePicture("Quads", 16, [](uint32_t x, uint32_t y) { return kQuadrants[y / 8][x / 8]; });
}

// Three bricks side by side, their front faces at z 760, and below them a plane mapped once
// with the texture, all flat: the Light leaves them their own colours.
constexpr float kBrickX[3] = {-150, 0, 150}, kBrickY = 60, kBrickFront = 760;
constexpr uint32_t kBrickColour[3] = {0xE01010, 0x10C020, 0x2040F0};
constexpr float kPlaneY = -80, kPlaneZ = 800, kPlaneWidth = 240, kPlaneHeight = 100;

int FillFromNothing(LTexture* t, const char*, void*)
{
    t->SetPixels(new uint8_t[8](), 4, nullptr, 0, 2, 2, 1, 16, nullptr);
    return 1;
}

std::vector<uint8_t> BinaryScene()
{
    SceneWorld scene;
    L3DWorld& world = scene.world;
    world.textures->loaderCallback = FillFromNothing;
    const auto paint = [](L3DObject* o, LMaterial* m) {
        for (LDataLinkNode* n = o->GetPolygonList()->head; n; n = n->next)
            static_cast<LPolygon*>(n->data)->SetMaterial(m);
    };
    for (int i = 0; i < 3; ++i) {
        LMaterial* m = world.materials->CreateMaterial(("Paint" + std::to_string(i)).c_str(), nullptr,
                                                       Bgr(kBrickColour[i]), 0, nullptr);
        m->SetFlat(1);
        L3DObject* brick = L3DObject::CreateBrick(&world, 80, 80, 80);
        brick->SetName(("Brick" + std::to_string(i)).c_str());
        paint(brick, m);
        world.AddObject(brick, 1);
        brick->SetPosition(kBrickX[i], kBrickY, kBrickFront + 40);
    }
    LTexture* texture = world.textures->LoadTexture("Quads", "Quads.bmp");
    LMaterial* mapped = world.materials->CreateMaterial("Paper", texture, 0xFFFFFF, 0, nullptr);
    mapped->SetMapped(1);
    L3DObject* plane = L3DObject::CreatePlane(&world, kPlaneWidth, kPlaneHeight, 1, 1);
    plane->SetName("Poster");
    paint(plane, mapped);
    world.AddObject(plane, 1);
    plane->SetPosition(0, kPlaneY, kPlaneZ);
    MemoryOutputStream out;
    EXPECT_EQ(SaveWorldQSB(out, &world, 0xFFFE), 1);
    return std::vector<uint8_t>(out.GetData(), out.GetData() + out.GetSize());
}

// A square of side 100 about the origin in the x-y plane: its points as (x, y, z) in the
// model's own axes, where the readers of MD2 and 3DS take the file's z as y.
constexpr float kSquare[4][2] = {{-50, -50}, {50, -50}, {50, 50}, {-50, 50}};

constexpr uint32_t kTextColour = 0xC04080, kModelColour = 0xFFC000, kThreeDsColour = 0x20A0E0;

std::vector<uint8_t> TextScene()
{
    MemoryOutputStream out;
    {
        QspTextWriter w(out);
        w.WriteSection("SCRIPT_INFORMATION");
        w.WriteULong("SCR_Version", 1068708663);
        w.WriteSection("BASEMATERIAL");
        w.WriteInt("BMA_NbMaterial", 1);
        w.WriteSection("MATERIAL");
        w.WriteString("MAT_MatName", "Wood");
        w.WriteRGB("MAT_ColorMat", Bgr(kTextColour));
        w.WriteSection("BASECLUSTER");
        w.WriteInt("BCL_NbStaticObj", 0);
        w.WriteInt("BCL_NbDynamicObj", 1);
        w.WriteSection("OBJECT");
        w.WriteString("OBJ_Objecttype", "Default");
        w.WriteString("OBJ_ObjName", "Panel");
        w.WriteValue("OBJ_ObjParent", "3DWORLD");
        w.WriteValue("OBJ_FlagObject", "OBJ_DYNAMIC");
        w.WriteInt("OBJ_NbBase", 1);
        w.WriteInt("BPO_NbPoint", 4);
        for (const auto& p : kSquare) {
            const float point[7] = {p[0], p[1], 0, 0, 0, 0, 0};
            w.WriteP3DDef("P3D_Definition", point);
        }
        w.WriteInt("OBJ_NbPolygon", 1);
        w.WritePolDef4("POL_Definition", 0, 1, 2, 3, "Wood");
        w.WriteInt("OBJ_NbChildren", 0);
        w.WritePos3D("LOC_Position", 0, 0, 0);
    }
    return std::vector<uint8_t>(out.GetData(), out.GetData() + out.GetSize());
}

// One frame; packed coordinates 0..100 with the frame's translation 0, so the square stands
// from 0 to 100 on x and y.
std::vector<uint8_t> Model()
{
    Md2Model m;
    m.texCoords = {{0, 0}};
    m.triangles = {{{0, 1, 2}, {0, 0, 0}}, {{0, 2, 3}, {0, 0, 0}}};
    m.frameNames = {"stand"};
    std::vector<uint8_t> frame;
    for (const auto& p : kSquare)
        for (float v : {p[0] + 50, 0.0f, p[1] + 50})
            frame.push_back(uint8_t(v));
    m.frames = {frame};
    return m.Bytes();
}

std::vector<uint8_t> ThreeDsModel()
{
    ThreeDs f;
    f.Material("Hull paint", int(Bgr(kThreeDsColour)), 0, 1);
    std::vector<float> xyz;
    for (const auto& p : kSquare)
        for (float v : {p[0], 0.0f, p[1]})
            xyz.push_back(v);
    f.Mesh("Hull", xyz).Faces({0, 1, 2, 0, 2, 3}, "Hull paint").EndMesh();
    return f.EndEditor().Bytes();
}

Pack::ElementModel Element(const char* name, std::vector<uint8_t> data)
{
    Pack::ElementModel e;
    e.head.name = name;
    e.data = std::move(data);
    return e;
}

// A scene's lines: a Window, a World that loads the file, a Camera at the place given with a
// green background, a white Light beside it, and after the frames one result line with the
// load's answer, the object count and the pixels at the points. The pixels are the window's
// own, so the window stands at the top left, away from the place where the tests that read
// the screen put theirs.
std::string SceneRun(const std::string& label, const std::string& load, float cameraX, float cameraY,
                     float cameraZ, const std::vector<Pixel>& points, const std::string& after = "")
{
    std::ostringstream s;
    s << "win = New Window('Scene " << label << "', 320, 240, 10, 10);\n"
      << "w = New World(win); w.SetBackFacesCulling(0); n = w." << load << ";\n"
      << "c = New Camera(w, win); c.SetBackgroundColor(0x00FF00); c.SetPosition(" << cameraX << ", " << cameraY
      << ", " << cameraZ << ");\n"
      << "l = New Light(w, 0xFFFFFF, 2000, 255); l.SetPosition(" << cameraX + 100 << ", " << cameraY << ", "
      << cameraZ << ");\n"
      << after << "Program.Wait(300);\n"
      << "r.WriteLn('" << label << " ' + n + ' ' + w.GetNObjects()";
    for (const Pixel& p : points)
        s << " + ' ' + win.GetPixel(" << p.x << ", " << p.y << ")";
    s << ");\n";
    return s.str();
}

// Checks one result line: the label, the load's answer and object count, then the colours.
void CheckLine(std::istream& in, const char* label, int objects, const std::vector<uint32_t>& colours)
{
    std::string got;
    int answer = -1, count = -1;
    in >> got >> answer >> count;
    EXPECT_EQ(got, label);
    EXPECT_EQ(answer, 0) << label;
    EXPECT_EQ(count, objects) << label;
    for (size_t i = 0; i < colours.size(); ++i) {
        uint32_t c = 0;
        in >> c;
        EXPECT_TRUE(NearColor(c, colours[i], 2)) << label << " point " << i << ": " << std::hex << c << " for " << colours[i];
    }
}

}  // namespace

TEST(SceneFilesEndToEnd, SavedSceneLoadsIntoAWorldAndDraws)
{
    const std::string program =
        "Display.SetDisplayInterface(Display.SOFTWARE);\n"
        "s = New Surface(64, 48, 32); w = New World(s); c = New Camera(w, s);\n"
        "b = w.CreateBrick(100, 100, 100); b.SetPosition(0, 0, 400); b.SetName('Saved brick');\n"
        "w.Save(D + '/level.qsb');\n"
        "win = New Window('Scene files end to end', 320, 240, 10, 10);\n"
        "v = New World(win, D + '/level.qsb'); k = New Camera(v, win); k.SetBackgroundColor(0x00FF00);\n"
        "Program.Wait(300);\n"
        "o = v.GetObject('saved brick');\n"
        "r = New File(); r.Create(D + '/result.txt');\n"
        "r.WriteLn(win.GetPixel(160, 120) + ' ' + win.GetPixel(2, 2) + ' ' + v.GetNObjects() + ' ' + o.GetZ() +"
        " ' ' + Disk.Exist(D + '/level_textures')); r.Close();\n"
        "Program.End();\n";
    // The brick in the default material's blue, the background green, one object at z 400,
    // and the save's texture folder beside the file.
    EXPECT_EQ(RunReporting("packed_scene_files", program), "255 65280 1 400 1\r\n");
}

TEST(SceneFilesEndToEnd, BankScenesOfEveryFormatDrawAndTheSavedOneDrawsAgain)
{
    // The binary scene's points: each brick's front face, the four squares of the plane's
    // texture, and two of background.
    std::vector<Pixel> levelPoints;
    std::vector<uint32_t> levelColours;
    for (int i = 0; i < 3; ++i) {
        levelPoints.push_back(Project(kBrickX[i], kBrickY, kBrickFront));
        levelColours.push_back(kBrickColour[i]);
    }
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 2; ++column) {
            levelPoints.push_back(Project((column - 0.5f) * kPlaneWidth / 2, kPlaneY + (0.5f - row) * kPlaneHeight / 2, kPlaneZ));
            levelColours.push_back(kQuadrants[row][column]);
        }
    for (const Pixel p : {Pixel{2, 2}, Pixel{310, 130}}) {
        levelPoints.push_back(p);
        levelColours.push_back(kGreen);
    }
    // The square of each model before a camera 600 away: its centre, and background beside.
    const std::vector<Pixel> squarePoints = {{160, 120}, {150, 110}, {2, 2}};
    const auto square = [](uint32_t colour) { return std::vector<uint32_t>{colour, colour, kGreen}; };

    const std::string program =
        "Display.SetDisplayInterface(Display.SOFTWARE);\n"
        "r = New File(); r.Create(D + '/result.txt');\n" +
        SceneRun("level", "Load('Level')", 0, 0, 0, levelPoints) +
        "w.Save(D + '/level.qsb'); r.WriteLn('exported ' + Disk.Exist(D + '/level_textures/Quads.bmp'));\n" +
        SceneRun("room", "Load('Room')", 0, 0, -600, squarePoints) +
        // The model comes in the default material: flat, in a colour of its own.
        SceneRun("model", "Load('Model')", 50, 50, -600, squarePoints,
                 "m = w.GetMaterial(0); m.SetFlat(1); m.SetColor(" + std::to_string(kModelColour) + ");\n") +
        SceneRun("ship", "Load('Ship')", 0, 0, -600, squarePoints) +
        SceneRun("saved", "Load(D + '/level.qsb', D + '/level_textures/')", 0, 0, 0, levelPoints) +
        "r.Close();\nProgram.End();\n";
    std::vector<Pack::BankModel> banks;
    banks.push_back(MakeBank(ContainerFormat::kBankPictures, "Pictures", {Quadrants()}));
    banks.push_back(MakeBank(ContainerFormat::kBank3D, "3D",
                             {Element("Level", BinaryScene()), Element("Room", TextScene()), Element("Model", Model()),
                              Element("Ship", ThreeDsModel())}));
    const std::string result = RunReporting("packed_scene_banks", program, nullptr, banks);
    std::istringstream in(result);
    CheckLine(in, "level", 4, levelColours);
    std::string exported;
    int exists = 0;
    in >> exported >> exists;
    EXPECT_EQ(exported + " " + std::to_string(exists), "exported 1");
    CheckLine(in, "room", 1, square(kTextColour));
    CheckLine(in, "model", 1, square(kModelColour));
    CheckLine(in, "ship", 1, square(kThreeDsColour));
    CheckLine(in, "saved", 4, levelColours);
    EXPECT_TRUE(in.good()) << result;
}
