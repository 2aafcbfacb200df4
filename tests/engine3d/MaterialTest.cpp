#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "ChunkBytes.h"
#include "RecordingRenderer.h"
#include "engine3d/L3DCamera.h"
#include "engine3d/L3DObject.h"
#include "engine3d/L3DPoint.h"
#include "engine3d/L3DWorld.h"
#include "engine3d/LBase3DCluster.h"
#include "engine3d/LBaseTexture.h"
#include "engine3d/LMaterial.h"
#include "engine3d/LPolygon.h"
#include "engine3d/LRendererVertex.h"
#include "engine3d/LTexture.h"
#include "engine3d/NormalizeAngle.h"
#include "engine3d/ShadingTables.h"
#include "engine3d/QsbChunkWriter.h"

namespace {

// An object of the world's list, which owns it.
struct Mesh : RecordingWorld {
    Mesh() : object(*new L3DObject(nullptr, &world)) { world.AddObject(&object, 0); }
    LBaseMaterial& Materials() { return *world.materials; }
    L3DObject& object;
};

void AddTriangle(LPolygon& p, float x = 0)
{
    p.AddVertexCoords(x, 0, 0, 0, 0, 0, 0);
    p.AddVertexCoords(x + 1, 0, 0, 1, 0, 0, 0);
    p.AddVertexCoords(x, 1, 0, 0, 1, 0, 0);
    p.BuildPlanes(0);
}

std::vector<uint8_t> SaveBytes(const LBaseMaterial& list, uint32_t mask)
{
    MemoryOutputStream stream;
    {
        QsbChunkWriter w(stream);
        list.SaveQSB(w, mask);
    }
    return StreamBytes(stream);
}

// The record of a material without textures.
void EmptyRecord(ChunkBytes& e, const char* name, uint32_t flags, uint32_t colour)
{
    e.Text(name).U16(0).U32(flags).U16(0).U32(colour).U8(0).F32(0.5f).U8(1);
    e.Text("Nothing").Text("Nothing").U8(0).U8(0).U8(0).U32(0);
    e.U8(0).U8(0).U32(0).U32(0).F32(1.0f).F32(1.0f).U8(255);
}

// A 2 x 2 texture of 24 bits whose first pixel is blue 0x30, green 0x20, red 0x10.
LTexture* SmallTexture(L3DWorld& world, const char* name)
{
    auto* t = new LTexture(&world, name, nullptr);
    auto* pixels = new uint8_t[16]();
    pixels[0] = 0x30;
    pixels[1] = 0x20;
    pixels[2] = 0x10;
    t->SetPixels(pixels, 8, nullptr, 0, 2, 2, 1, 24, nullptr);
    world.textures->AddTexture(t);
    return t;
}

}  // namespace

TEST(Material, DefaultsAndOrder)
{
    Mesh m;
    LBaseMaterial& list = m.Materials();
    ASSERT_EQ(list.count, 2);
    EXPECT_EQ(list.GetMaterialAt(0), m.world.GetDefaultMaterial());
    EXPECT_EQ(list.GetMaterialAt(1), m.world.GetDefaultShadowMaterial());
    EXPECT_EQ(m.world.GetDefaultMaterial()->colour, 0xFF0000u);
    EXPECT_EQ(m.world.GetDefaultMaterial()->blue, 255u);
    EXPECT_EQ(m.world.GetDefaultMaterial()->shadingTable, ShadingTable(REFLECT_NORMAL));
    LMaterial* a = list.CreateMaterial("a", nullptr, 0, 2, nullptr);
    LMaterial* b = list.CreateMaterial("b", nullptr, 0, 9, nullptr);
    // New materials stand behind the first, newest first.
    EXPECT_EQ(list.GetMaterialAt(1), b);
    EXPECT_EQ(list.GetMaterialAt(2), a);
    EXPECT_EQ(list.IndexOfMaterial(m.world.GetDefaultShadowMaterial()), 3);
    EXPECT_EQ(list.materialCount, 4);
    EXPECT_EQ(a->shadingTable, ShadingTable(REFLECT_METAL));
    EXPECT_EQ(b->reflectionType, -1);  // a type outside 0 .. 4 selects nothing
    EXPECT_EQ(b->shadingTable, nullptr);
    EXPECT_EQ(list.AddMaterial(nullptr), kStatusMaterial);
    EXPECT_EQ(list.RemoveMaterialAt(9), kStatusMaterial);
}

TEST(Material, NamesCleanedFoundAndMadeUnique)
{
    Mesh m;
    LBaseMaterial& list = m.Materials();
    char name[256];
    list.MakeUniqueName(name, "Wall (old)", sizeof name);
    EXPECT_STREQ(name, "Wall  old ");
    list.CreateMaterial(name, nullptr, 0, 0, nullptr);
    list.MakeUniqueName(name, "Wall (old)", sizeof name);
    EXPECT_STREQ(name, "Wall  old  - 1");
    list.CreateMaterial(name, nullptr, 0, 0, nullptr);
    list.MakeUniqueName(name, "wall (OLD)", sizeof name);
    EXPECT_STREQ(name, "wall  OLD  - 2");
    // A name longer than size - 7 takes the number at size - 7.
    list.MakeUniqueName(name, "Wall  old ", 12);
    EXPECT_STREQ(name, "Wall  - 1");

    LMaterial* wall = list.CreateMaterial("wall", nullptr, 0, 0, nullptr);
    EXPECT_EQ(list.FindMaterialByName("WALL"), wall);
    EXPECT_EQ(list.FindMaterialByName("Wall(old)"), nullptr);
    EXPECT_NE(list.FindMaterialByName("Wall  old "), nullptr);
    EXPECT_EQ(list.FindMaterialByNameFrom(wall, nullptr), list.GetMaterialAt(2));
    EXPECT_EQ(list.FindMaterialByNameFrom(wall, "wall"), nullptr);
    EXPECT_EQ(list.FindMaterialByNameFrom(m.world.GetDefaultMaterial(), "WALL"), wall);

    const std::string longName(400, 'x');
    wall->SetName(longName.c_str());
    EXPECT_EQ(std::strlen(wall->name), 255u);
    char small[4];
    wall->GetName(small, sizeof small);
    EXPECT_STREQ(small, "xxx");
}

TEST(Material, ModesAndTextureSlots)
{
    Mesh m;
    LBaseMaterial& list = m.Materials();
    LTexture* t = SmallTexture(m.world, "t");
    LMaterial* plain = list.CreateMaterial("plain", nullptr, 0x123456, 0, nullptr);
    LMaterial* mapped = list.CreateMaterial("mapped", t, 0xFFFFFFFF, 0, nullptr);
    EXPECT_EQ(plain->flags, kMaterialWireFrame);
    EXPECT_EQ(mapped->flags, kMaterialMapped);
    EXPECT_EQ(mapped->colour, 0x302010u);  // the first pixel's colour
    EXPECT_EQ(mapped->textureSlotCount, 1);

    mapped->SetTexture(0, nullptr);
    EXPECT_EQ(mapped->flags, kMaterialFlat);
    EXPECT_EQ(mapped->textureSlotCount, 0);

    // Mapped without a texture sets flat and leaves an earlier mapped bit.
    plain->flags = kMaterialMapped | kMaterialWireFrame;
    plain->SetMapped(1);
    EXPECT_EQ(plain->flags, kMaterialMapped | kMaterialFlat);
    plain->SetWireFrame(1);
    EXPECT_EQ(plain->flags, kMaterialWireFrame);
    plain->SetFlat(0);
    EXPECT_EQ(plain->flags, kMaterialWireFrame);
    plain->Hide();
    EXPECT_TRUE(plain->flags & kMaterialHidden);
    plain->Show();
    EXPECT_FALSE(plain->flags & kMaterialHidden);
    plain->SetAdditiveBlendingMode(1, 1);
    EXPECT_EQ(plain->flags & 0x30000000u, 0x30000000u);
    plain->SetAdditiveBlendingMode(1, 0);
    EXPECT_EQ(plain->flags & 0x30000000u, 0x10000000u);

    plain->SetTextureIntensity(1, 0.25f);
    EXPECT_FLOAT_EQ(plain->textureIntensity, 0.75f);
    EXPECT_FLOAT_EQ(plain->GetTextureIntensity(1), 0.25f);
    plain->SetTextureIntensity(0, std::nanf(""));
    EXPECT_EQ(plain->GetTextureIntensity(0), 0.0f);
    plain->SetTextureIntensity(0, 7.0f);
    EXPECT_EQ(plain->GetTextureIntensity(0), 1.0f);
    EXPECT_EQ(plain->GetTextureIntensity(5), 1.0f);

    // Transparency: the texture's key, opacity or alpha plane; the material's opacity without.
    EXPECT_FALSE(plain->IsTransparent(0));
    plain->SetSemiTransparency(100);
    EXPECT_TRUE(plain->IsTranslucent());
    mapped->SetTexture(0, t);
    EXPECT_FALSE(mapped->IsTransparent(0));
    mapped->SetTransparentColor(0, 0x00FF00);
    // The key stays off, and a key that is off keeps its colour.
    EXPECT_FALSE(mapped->IsTransparent(0));
    EXPECT_EQ(mapped->GetTransparentColor(0), 0u);
    mapped->EnableTransparentColor(0, 0x0000FF);
    EXPECT_TRUE(mapped->IsTransparent(0));
    mapped->DisableTransparentColor(0);
    EXPECT_FALSE(mapped->IsTransparent(0));
    EXPECT_EQ(mapped->GetTransparentColor(0), 0x0000FFu);
}

TEST(Material, PolygonsJoinSplitAndFallBack)
{
    Mesh m;
    LBaseMaterial& list = m.Materials();
    LMaterial* red = list.CreateMaterial("red", nullptr, 0xFF, REFLECT_MAT, nullptr);
    LMaterial* green = list.CreateMaterial("green", nullptr, 0xFF00, REFLECT_ROND, nullptr);
    LPolygon a(&m.object), b(&m.object);
    AddTriangle(a);
    AddTriangle(b);  // the same three pooled points
    ASSERT_EQ(a.GetVertex(0), b.GetVertex(0));
    a.SetMaterial(red);
    EXPECT_EQ(a.GetVertex(0)->material, red);
    EXPECT_EQ(a.GetVertex(0)->shadingTable, ShadingTable(REFLECT_MAT));
    EXPECT_EQ(red->count, 1);
    // b's vertices are drawn with red already: b gets points of its own.
    b.SetMaterial(green);
    EXPECT_NE(b.GetVertex(0), a.GetVertex(0));
    EXPECT_EQ(b.GetVertex(0)->material, green);
    EXPECT_EQ(b.GetVertex(1)->storedUV[0], 1.0f);
    EXPECT_EQ(b.GetVertex(0)->shadingTable, ShadingTable(REFLECT_ROND));
    EXPECT_EQ(a.GetVertex(0)->material, red);
    EXPECT_EQ(m.object.GetPoints()->count, 6);

    // A fourth vertex takes the material's table.
    LPolygon q(&m.object);
    q.maxVertices = 4;
    AddTriangle(q, 5);
    q.SetMaterial(red);
    q.AddVertexCoords(6, 1, 0, 0, 0, 0, 0);
    EXPECT_EQ(q.GetVertex(3)->shadingTable, ShadingTable(REFLECT_MAT));
    EXPECT_EQ(red->count, 2);

    // Collision sets the axis flags of the polygons.
    red->DisableCollision();
    EXPECT_EQ(a.axisFlags, 0);
    red->EnableCollision();
    EXPECT_EQ(a.axisFlags, kAxisPosZ);

    // Deleting a material hands its polygons to the default material.
    EXPECT_EQ(list.ReleaseMaterial(red), 0);  // still used: kept
    EXPECT_EQ(list.IndexOfMaterial(red), 1 + 1);
    EXPECT_EQ(list.RemoveMaterialAt(list.IndexOfMaterial(red)), 0);
    EXPECT_EQ(a.material, m.world.GetDefaultMaterial());
    EXPECT_EQ(q.material, m.world.GetDefaultMaterial());
    EXPECT_EQ(m.world.GetDefaultMaterial()->count, 2);
    EXPECT_EQ(b.material, green);
}

TEST(Material, ReleasingTheDefaultsKeepsThem)
{
    Mesh m;
    LBaseMaterial& list = m.Materials();
    LMaterial* unused = list.CreateMaterial("unused", nullptr, 0, 0, nullptr);
    EXPECT_EQ(list.ReleaseMaterial(unused), 0);
    EXPECT_EQ(list.IndexOfMaterial(unused), -1);
    for (LMaterial* d : {m.world.GetDefaultMaterial(), m.world.GetDefaultShadowMaterial()}) {
        EXPECT_EQ(list.ReleaseMaterial(d), 0);
        EXPECT_NE(list.IndexOfMaterial(d), -1);
    }
    EXPECT_EQ(list.ReleaseMaterial(unused), kStatusMaterial);
    EXPECT_EQ(list.materialCount, 2);
    // Both still save, and a polygon can still take the shadow material.
    LPolygon p(&m.object);
    AddTriangle(p);
    p.SetMaterial(m.world.GetDefaultShadowMaterial());
    EXPECT_EQ(m.world.GetDefaultShadowMaterial()->count, 1);
    ChunkBytes e;
    e.Tag("BMAT").U32(0).U16(2);
    EmptyRecord(e, "$Qsp3D Mat$ Default Shadow Material", kMaterialWireFrame, 0);
    e.bytes[6] = 0;
    std::vector<uint8_t> saved = SaveBytes(list, 0);
    ASSERT_GT(saved.size(), 8u);
    // One polygon uses the shadow material.
    const size_t polygonCount = 8 + 2 + 2 + std::strlen("$Qsp3D Mat$ Default Shadow Material");
    e.bytes[polygonCount] = 1;
    const uint32_t size = uint32_t(e.bytes.size() - 8);
    std::memcpy(&e.bytes[4], &size, 4);
    EXPECT_EQ(saved, e.bytes);
}

TEST(Material, SavesBmat)
{
    Mesh m;
    LBaseMaterial& list = m.Materials();
    // Only the defaults: count 2, one record.
    ChunkBytes e;
    e.Tag("BMAT").U32(0).U16(2);
    EmptyRecord(e, "$Qsp3D Mat$ Default Shadow Material", kMaterialWireFrame, 0);
    uint32_t size = uint32_t(e.bytes.size() - 8);
    std::memcpy(&e.bytes[4], &size, 4);
    EXPECT_EQ(SaveBytes(list, 0), e.bytes);

    // A textured material with both slots.
    LTexture* t = SmallTexture(m.world, "bricks");
    t->SetFileName("C:\\scenes\\img\\bricks.bmp");
    t->SetTiling(2.0f, 3.0f);
    LTexture* u = SmallTexture(m.world, "plain");
    u->SetFileName("plain.png");
    LMaterial* wall = list.CreateMaterial("wall", t, 0x0A0B0C, 1, nullptr);
    wall->SetTexture(1, u);
    ChunkBytes w;
    w.Tag("BMAT").U32(0).U16(3);
    w.Text("wall").U16(0).U32(kMaterialMapped).U16(1).U32(0x0A0B0C).U8(0).F32(0.5f).U8(2);
    w.Text("bricks.bmp").Text("bricks").U8(0).U8(0).U8(1).U32(0).U8(24).U8(0);
    w.F32(0).F32(0).F32(2.0f).F32(3.0f).U8(255);
    w.Text("plain.png").Text("plain").U8(0).U8(0).U8(1).U32(0);
    EmptyRecord(w, "$Qsp3D Mat$ Default Shadow Material", kMaterialWireFrame, 0);
    size = uint32_t(w.bytes.size() - 8);
    std::memcpy(&w.bytes[4], &size, 4);
    EXPECT_EQ(SaveBytes(list, 0), w.bytes);
}

namespace {

struct Export {
    std::string source, destination, part;
    int calls = 0;
};
Export g_export;

int RecordExport(void*, const LTexture*, const char* source, const char* destination, int, char* part, size_t)
{
    ++g_export.calls;
    g_export.source = source;
    g_export.destination = destination;
    g_export.part = part;
    return 0;
}

}  // namespace

TEST(Material, TextureFileRule)
{
    struct Case {
        const char* file;
        const char* name;
        uint32_t mask;
        const char* written;
        const char* exported;  // the destination's last part, null when nothing is exported
    };
    const Case cases[] = {
        {"C:\\img\\stone.bmp", "t", 0, "stone.bmp", nullptr},
        {"C:\\img\\stone.bmp", "t", kSaveExportTextures, "stone.bmp", "stone.bmp"},
        {"img/wood.png", "t", kSaveExportTextures, "wood.png", "wood.png"},
        {"wood.png", "t", kSaveExportTextures, "wood.png", nullptr},
        {"", "named", 0, "named", nullptr},
        {"", "named", kSaveExportTextures, "named", "named"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.name);
        Mesh m;
        m.world.exportCallback = RecordExport;
        g_export = Export();
        LTexture t(&m.world, c.name, nullptr);
        t.SetFileName(c.file);
        MemoryOutputStream stream;
        {
            QsbChunkWriter w(stream);
            WriteTextureFile(w, t, c.mask);
        }
        ChunkBytes e;
        e.Text(c.written);
        EXPECT_EQ(StreamBytes(stream), e.bytes);
        EXPECT_EQ(g_export.calls, c.exported ? 1 : 0);
        if (c.exported) {
            EXPECT_EQ(g_export.source, c.file);
            EXPECT_EQ(g_export.part, c.exported);
            const std::string suffix = std::string("\\") + c.exported;
            EXPECT_EQ(g_export.destination.substr(g_export.destination.size() - suffix.size()), suffix);
        }
    }
}

TEST(Polygon, SavesMaterialIndex)
{
    Mesh m;
    LPolygon p(&m.object);
    AddTriangle(p);
    LMaterial* x = m.Materials().CreateMaterial("x", nullptr, 0, 0, nullptr);
    struct Case {
        LMaterial* material;
        uint16_t index;
    };
    for (const Case& c : {Case{nullptr, 0}, Case{x, 1}}) {
        if (c.material)
            p.SetMaterial(c.material);
        MemoryOutputStream stream;
        {
            QsbChunkWriter w(stream);
            p.Save(w, 0);
        }
        ChunkBytes e;
        e.U8(3).U16(0).U16(1).U16(2).U16(c.index);
        EXPECT_EQ(StreamBytes(stream), e.bytes);
    }
}

TEST(Polygon, EnvironmentCoordinates)
{
    Mesh m;
    L3DCamera camera;
    m.world.currentCamera = &camera;
    LTexture* t = SmallTexture(m.world, "env");
    LMaterial* shiny = m.Materials().CreateMaterial("shiny", t, 0, 0, nullptr);
    LPolygon p(&m.object);
    AddTriangle(p);
    p.SetMaterial(shiny);
    for (int i = 0; i < 3; ++i) {
        const float n[3] = {0, 0, -1};
        std::memcpy(p.GetVertex(i)->normal, n, sizeof n);
        p.SetUV(i, 7, 7);
    }
    p.ComputeEnvironmentUV();  // not environment mapped: unchanged
    float u, v;
    p.GetUV(0, &u, &v);
    EXPECT_EQ(u, 7.0f);
    shiny->SetEnvironmentMapping(0, 1);
    p.ComputeEnvironmentUV();
    p.GetUV(0, &u, &v);
    EXPECT_FLOAT_EQ(u, 0.5f);
    EXPECT_FLOAT_EQ(v, 0.5f);
    // With the second texture mapped as well, the second pair receives them.
    LTexture* t2 = SmallTexture(m.world, "env2");
    t2->SetEnvironmentMapping(1);
    shiny->SetTexture(1, t2);
    p.SetUV(1, 7, 7);
    p.ComputeEnvironmentUV();
    p.GetUV(1, &u, &v);
    EXPECT_EQ(u, 7.0f);
    p.GetUV2(1, &u, &v);
    EXPECT_FLOAT_EQ(u, 0.5f);
}

// A point's transform with a camera writes the environment pairs into its renderer record from
// its normal turned by the location and read against the view's first two rows: texture 0 into
// the first pair, texture 1 into the second, which otherwise copies the first. Without a
// camera, a record, or an environment-mapped texture the pairs stay.
TEST(Point, EnvironmentPairsOfTheRecord)
{
    struct Case {
        const char* name;
        bool env0, env1, camera, record;
        float normal[3];
        float expected[4];  // u1, v1, u2, v2
    };
    const Case cases[] = {
        {"facing the camera, texture 0", true, false, true, true, {0, 0, -1}, {0.5f, 0.5f, 0.5f, 0.5f}},
        {"along x, texture 0", true, false, true, true, {1, 0, 0}, {0, 0.5f, 0, 0.5f}},
        {"along y, texture 1 only", false, true, true, true, {0, 1, 0}, {7, 8, 0.5f, 1}},
        {"both textures", true, true, true, true, {0, 1, 0}, {0.5f, 1, 0.5f, 1}},
        {"no environment texture", false, false, true, true, {1, 0, 0}, {7, 8, 9, 10}},
        {"no camera", true, false, false, true, {1, 0, 0}, {7, 8, 9, 10}},
        {"no record", true, false, true, false, {1, 0, 0}, {7, 8, 9, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh m;
        L3DCamera camera;
        LTexture* t0 = SmallTexture(m.world, "env0");
        LTexture* t1 = SmallTexture(m.world, "env1");
        t0->SetEnvironmentMapping(c.env0);
        t1->SetEnvironmentMapping(c.env1);
        LMaterial* shiny = m.Materials().CreateMaterial("shiny", t0, 0, 0, nullptr);
        shiny->SetTexture(1, t1);
        // A quarter turn about y takes local -x to world z: the turned normal is the case's.
        L3DLocation at(0, 0, 0);
        at.SetAngles(0, kPi / 2, 0, 0);
        float n[3];
        const float* R = at.worldMatrix.m;
        for (int i = 0; i < 3; ++i)
            n[i] = R[i] * c.normal[0] + R[4 + i] * c.normal[1] + R[8 + i] * c.normal[2];
        L3DPoint p;
        std::memcpy(p.normal, n, sizeof n);
        p.material = shiny;
        LRendererVertex record = {};
        record.u1 = 7;
        record.v1 = 8;
        record.u2 = 9;
        record.v2 = 10;
        if (c.record)
            p.rendererVertex = &record;
        p.TransformToWorld(at, c.camera ? &camera : nullptr);
        const float got[4] = {record.u1, record.v1, record.u2, record.v2};
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(got[i], c.expected[i], 1e-5f) << i;
        // The projection from local coordinates maps the same way.
        if (c.camera && c.record) {
            record.u1 = 7, record.v1 = 8, record.u2 = 9, record.v2 = 10;
            p.ProjectFromLocal(at, camera);
            EXPECT_NEAR(record.u2, c.expected[2], 1e-5f);
        }
    }
}

// Grouping by material: each polygon goes in front of the first earlier one of its material, so
// a material's polygons end together, in reverse order, where its first polygon stood; the
// list's position index follows (a sphere's 224 triangles span several index entries). Without
// mask bit 4 nothing moves; the cluster passes the mask to its objects and marks the given one
// moved.
TEST(Material, GroupsPolygonsByMaterial)
{
    Mesh m;
    LMaterial* a = m.Materials().CreateMaterial("a", nullptr, 0, 0, nullptr);
    LMaterial* b = m.Materials().CreateMaterial("b", nullptr, 0, 0, nullptr);
    L3DObject* sphere = L3DObject::CreateSphere(&m.world, 50, 50, 50, 16, -1);
    m.world.AddObject(sphere, 1);
    LDataLink& list = *sphere->GetPolygonList();
    ASSERT_EQ(list.count, 224);
    // a b a b a, then the default material.
    std::vector<LPolygon*> before;
    for (LDataLinkNode* n = list.head; n; n = n->next)
        before.push_back(static_cast<LPolygon*>(n->data));
    for (int i = 0; i < 5; ++i)
        before[size_t(i)]->SetMaterial(i % 2 ? b : a);
    std::vector<LPolygon*> expected = {before[4], before[2], before[0], before[3], before[1]};
    for (size_t i = before.size(); i-- > 5;)
        expected.push_back(before[i]);
    const auto order = [&] {
        std::vector<LPolygon*> got;
        for (LDataLinkNode* n = list.head; n; n = n->next)
            got.push_back(static_cast<LPolygon*>(n->data));
        return got;
    };
    EXPECT_EQ(sphere->GroupPolygonsByMaterial(2), 0);
    EXPECT_EQ(order(), before);
    sphere->SetPositionChanged(0);
    EXPECT_EQ(m.world.cluster->GroupPolygonsByMaterial(sphere, 4), 0);
    EXPECT_EQ(order(), expected);
    EXPECT_NE(sphere->locationFlags & kLocPositionChanged, 0u);
    for (int32_t k = 0; k < list.count; ++k)
        ASSERT_EQ(list.NodeAt(k)->data, expected[size_t(k)]) << k;
    EXPECT_EQ(list.tail->data, expected.back());
    EXPECT_EQ(list.head->prev, nullptr);
}

TEST(MaterialCache, NumbersAndUnnumbersTriangles)
{
    Mesh m;
    LMaterial* x = m.Materials().CreateMaterial("x", nullptr, 0, 0, nullptr);
    LPolygon a(&m.object), b(&m.object);
    // Two triangles sharing an edge: four points.
    a.AddVertexCoords(0, 0, 0, 0, 0, 0, 0);
    a.AddVertexCoords(1, 0, 0, 0, 0, 0, 0);
    a.AddVertexCoords(0, 1, 0, 0, 0, 0, 0);
    b.AddVertexCoords(1, 0, 0, 0, 0, 0, 0);
    b.AddVertexCoords(1, 1, 0, 0, 0, 0, 0);
    b.AddVertexCoords(0, 1, 0, 0, 0, 0, 0);
    a.SetMaterial(x);
    b.SetMaterial(x);
    LCacheMaterialList& caches = *m.object.GetCaches();
    LCacheMaterial* cache = caches.Find(x);
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(cache->count, 2);
    EXPECT_EQ(cache->vertexCount, 4u);
    EXPECT_EQ(a.GetVertex(0)->cacheIndex, 0);
    EXPECT_EQ(b.GetVertex(1)->cacheIndex, 3);
    // Removing a triangle un-numbers all its points, the shared ones too.
    cache->RemovePolygon(&a);
    EXPECT_EQ(cache->vertexCount, 1u);
    EXPECT_EQ(b.GetVertex(0)->cacheIndex, LCacheMaterial::kNoIndex);
    EXPECT_EQ(b.GetVertex(1)->cacheIndex, 3);
    cache->AddPolygon(&a);
    // Leaving the material takes the polygon out of the cache; the last one deletes it.
    a.SetMaterial(m.world.GetDefaultMaterial());
    EXPECT_EQ(caches.Find(x)->count, 1);
    EXPECT_NE(caches.Find(m.world.GetDefaultMaterial()), nullptr);
    b.SetMaterial(m.world.GetDefaultMaterial());
    EXPECT_EQ(caches.Find(x), nullptr);
    // Quadrangles are not cached; detaching a material drops its caches from every object.
    LPolygon q(&m.object);
    q.maxVertices = 4;
    AddTriangle(q, 3);
    q.AddVertexCoords(4, 1, 0, 0, 0, 0, 0);
    q.SetMaterial(x);
    EXPECT_EQ(caches.Find(x)->count, 0);
    m.world.DetachMaterial(x);
    EXPECT_EQ(caches.Find(x), nullptr);
    caches.AddPolygon(x, &a);
    caches.RemoveMaterial(x);
    EXPECT_EQ(caches.count, 1);
    caches.RemoveAt(-1);
    EXPECT_EQ(caches.count, 0);
    EXPECT_EQ(a.GetVertex(0)->cacheIndex, LCacheMaterial::kNoIndex);
}

TEST(Material, RefreshCopiesTextureCoordinatesIntoRecords)
{
    Mesh m;
    LTexture* t = SmallTexture(m.world, "t");
    LMaterial* x = m.Materials().CreateMaterial("x", t, 0, 0, nullptr);
    LPolygon p(&m.object);
    AddTriangle(p);
    p.SetMaterial(x);
    LRendererVertex records[3] = {};
    for (int i = 0; i < 3; ++i) {
        p.GetVertex(i)->rendererVertex = &records[i];
        p.SetUV(i, float(i), 0.25f);
    }
    x->ShiftUV(1.0f, 0.0f);
    EXPECT_EQ(records[2].u1, 3.0f);
    EXPECT_EQ(records[2].v1, 0.25f);
    x->ShiftUV2(0.0f, 2.0f);
    EXPECT_EQ(records[0].v2, 2.0f);
    m.object.inView = 0;  // an object starts in view
    EXPECT_EQ(x->IsInView(), false);
    m.object.inView = 1;
    EXPECT_EQ(x->IsInView(), true);
    EXPECT_TRUE(x->IsOnePlane());
    x->SetSharedPlaneFlag(1);
    EXPECT_EQ(m.world.cameraTextureMaterials.count, 1);
    x->SetSharedPlaneFlag(0);
    EXPECT_EQ(m.world.cameraTextureMaterials.count, 0);
}

namespace {

// A world whose driver makes recording renderers, a main camera drawn by one of them, a second
// camera for camera textures and an object whose triangle wears the material under test.
struct CameraTextureWorld {
    CameraTextureWorld() : main(&world, &driver), object(*new L3DObject(nullptr, &world)), polygon(&object)
    {
        world.driver = &driver;
        world.AddObject(&object, 0);
        mainCamera.world = inner.world = other.world = &world;
        main.AttachCamera(&mainCamera);
        AddTriangle(polygon);
        polygon.SetMaterial(material);
    }
    ~CameraTextureWorld() { main.AttachCamera(nullptr); }
    // The renderer drawing a texture's camera.
    RecordingRenderer* RendererOf(int slot) const
    {
        const LTexture* t = material->GetTexture(slot);
        return t ? static_cast<RecordingRenderer*>(t->cameraRenderer) : nullptr;
    }
    int Listed() const { return world.cameraTextureMaterials.count; }

    RendererDriver driver;
    L3DWorld world;
    RecordingRenderer main;
    L3DCamera mainCamera, inner, other;
    L3DObject& object;
    LMaterial* material = world.materials->CreateMaterial("screen", nullptr, 0xFFFFFF, 0, nullptr);
    LPolygon polygon;
};

}  // namespace

// A camera texture is a texture of the world's list drawn by a memory-only renderer of its
// camera; the material is listed once for the world's camera-texture pass, and its textures
// go with it.
TEST(Material, CameraTextureIsMadeListedAndRemoved)
{
    CameraTextureWorld w;
    LMaterial& m = *w.material;
    m.SetFlat(1);
    m.SetCameraTexture(0, &w.inner, 64, 32);
    LTexture* t = m.GetTexture(0);
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(t->name, "CameraTex 0");
    EXPECT_EQ(w.world.textures->FindNode(t) != nullptr, true);
    EXPECT_EQ(m.GetTextureCamera(0), &w.inner);
    EXPECT_EQ(m.GetTextureCamera(1), nullptr);
    EXPECT_EQ(t->width, 64);
    EXPECT_EQ(t->height, 32);
    EXPECT_EQ(t->bitsPerPixel, uint32_t(w.world.QueryTextureFormat()));
    ASSERT_NE(w.RendererOf(0), nullptr);
    EXPECT_EQ(w.RendererOf(0)->modeFlags & kRenderMemory, uint32_t(kRenderMemory));
    EXPECT_EQ(w.inner.currentRenderer, w.RendererOf(0));
    EXPECT_EQ(m.textureSlotCount, 1);
    // The mode bits stay as they were.
    EXPECT_EQ(m.flags & (kMaterialCameraTexture | kMaterialFlat | kMaterialMapped),
              uint32_t(kMaterialCameraTexture | kMaterialFlat));
    EXPECT_EQ(w.Listed(), 1);
    // One plane as well: still listed once, and still listed without it.
    m.SetSharedPlaneFlag(1);
    EXPECT_EQ(w.Listed(), 1);
    m.SetSharedPlaneFlag(0);
    EXPECT_EQ(w.Listed(), 1);

    // Another camera in the slot: the first texture and its renderer go, and the first camera
    // forgets its renderer.
    m.SetCameraTexture(0, &w.other, 16, 16);
    EXPECT_EQ(m.GetTextureCamera(0), &w.other);
    EXPECT_EQ(w.inner.currentRenderer, nullptr);
    EXPECT_EQ(w.world.textures->textureCount, 1);
    EXPECT_EQ(w.driver.renderers.size(), 1u);
    m.SetCameraTexture(1, &w.inner, 8, 8);
    EXPECT_EQ(m.textureSlotCount, 2);
    EXPECT_EQ(w.driver.renderers.size(), 2u);
    m.SetMapped(1);

    // Slot 0 emptied: flat, mapped and wireframe cleared; slot 1 keeps the flag and the listing.
    m.SetCameraTexture(0, nullptr, 0, 0);
    EXPECT_EQ(m.GetTexture(0), nullptr);
    EXPECT_EQ(m.flags & (kMaterialCameraTexture | kMaterialWireFrame | kMaterialFlat | kMaterialMapped),
              uint32_t(kMaterialCameraTexture | kMaterialFlat));
    EXPECT_EQ(w.Listed(), 1);
    // An ordinary texture put over a camera texture takes its place; the camera texture goes.
    LTexture* plain = SmallTexture(w.world, "plain");
    m.SetTexture(1, plain);
    EXPECT_EQ(m.flags & kMaterialCameraTexture, 0u);
    EXPECT_EQ(w.Listed(), 0);
    EXPECT_EQ(w.world.textures->textureCount, 1);
    EXPECT_TRUE(w.driver.renderers.empty());
    // An ordinary texture is not a camera texture: null leaves it.
    m.SetCameraTexture(1, nullptr, 0, 0);
    EXPECT_EQ(m.GetTexture(1), plain);

    // A material that goes takes its camera textures and its listing with it.
    m.SetCameraTexture(0, &w.inner, 8, 8);
    EXPECT_EQ(w.Listed(), 1);
    w.polygon.SetMaterial(w.world.GetDefaultMaterial());
    EXPECT_EQ(w.world.materials->ReleaseMaterial(w.material), 0);
    w.material = nullptr;
    EXPECT_EQ(w.Listed(), 0);
    EXPECT_EQ(w.world.textures->textureCount, 1);
    EXPECT_TRUE(w.driver.renderers.empty());
}

TEST(Material, CameraTextureNeedsASlotACameraAndADriver)
{
    CameraTextureWorld w;
    w.material->SetCameraTexture(2, &w.inner, 8, 8);
    w.material->SetCameraTexture(-1, &w.inner, 8, 8);
    w.material->SetCameraTexture(0, &w.inner, 0, 8);  // no image: no texture kept
    EXPECT_EQ(w.material->GetTexture(0), nullptr);
    EXPECT_EQ(w.material->GetTexture(1), nullptr);
    EXPECT_EQ(w.world.textures->textureCount, 0);
    w.world.driver = nullptr;
    w.material->SetCameraTexture(0, &w.inner, 8, 8);
    EXPECT_EQ(w.material->GetTexture(0), nullptr);
    EXPECT_EQ(w.Listed(), 0);
    w.world.driver = &w.driver;
}

// Before a frame the world's pass draws the camera of each camera texture in view, then the
// main renderer begins its frame again; out of view nothing is drawn.
TEST(Material, CameraTexturePassDrawsTheCamerasInView)
{
    CameraTextureWorld w;
    w.material->SetCameraTexture(0, &w.inner, 8, 8);
    w.material->SetCameraTexture(1, &w.other, 8, 8);
    RecordingRenderer* first = w.RendererOf(0);
    RecordingRenderer* second = w.RendererOf(1);
    ASSERT_TRUE(first && second);
    w.object.inView = 1;
    EXPECT_EQ(w.world.cluster->RenderCameraTextures(&w.mainCamera), 1);
    EXPECT_EQ(first->Count("frame"), 1);
    EXPECT_EQ(second->Count("frame"), 1);
    EXPECT_EQ(w.main.Sequence(), std::vector<std::string>{"begin"});
    w.object.inView = 0;
    EXPECT_EQ(w.world.cluster->RenderCameraTextures(&w.mainCamera), 0);
    EXPECT_EQ(first->Count("frame"), 1);
}
