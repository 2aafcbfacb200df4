// The camera as a scene object (marker mesh, collision radius, the world's camera list, the
// other cameras' markers in a frame, "CAME") and the world's background and "WORL".
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "ChunkBytes.h"
#include "RecordingRenderer.h"
#include "core/FilePaths.h"
#include "core/MemoryOutputStream.h"
#include "engine3d/L3DBlob.h"
#include "engine3d/L3DCamera.h"
#include "engine3d/L3DLight.h"
#include "engine3d/L3DSound.h"
#include "engine3d/L3DZone.h"
#include "engine3d/LBase3DCluster.h"
#include "engine3d/LBaseCamera.h"
#include "engine3d/LBaseTexture.h"
#include "engine3d/LMaterial.h"
#include "engine3d/LPolygon.h"
#include "engine3d/LSprite.h"
#include "engine3d/LTexture.h"
#include "engine3d/QsbChunkWriter.h"

namespace {

template <class Save>
std::vector<uint8_t> Written(Save&& save)
{
    MemoryOutputStream stream;
    {
        // The inner block destroys the writer before the stream is read, so whatever the writer
        // still does at its end is already in the returned bytes.
        QsbChunkWriter w(stream);
        save(w);
    }
    return StreamBytes(stream);
}

// The location part of a camera's chunk, taken from L3DLocation::Save itself. The camera test thus
// checks where that part stands in the chunk, not how a location is laid out.
std::vector<uint8_t> LocationBytes(const L3DLocation& l)
{
    return Written([&](QsbChunkWriter& w) { l.Save(w); });
}

// The size counts the body alone, without the 8 bytes of tag and size: a body of 12 bytes gives a
// chunk of 20. The result can go into another body, which is how the nested chunks below are
// built.
ChunkBytes Chunk(const char* tag, const ChunkBytes& body)
{
    ChunkBytes c;
    c.Tag(tag).U32(uint32_t(body.bytes.size()));
    c.bytes.insert(c.bytes.end(), body.bytes.begin(), body.bytes.end());
    return c;
}

// A rendering world with cameras placed along the z axis, so that one at z = 0 has the others in
// the middle of its view.
struct Cameras : RenderingWorld {
    L3DCamera* Make(float z)
    {
        L3DCamera* c = L3DCamera::Create(&world, nullptr);
        c->SetPosition(0, 0, z);
        return c;
    }
};

// The export callback of the last test captures nothing, so it leaves the destinations here. They
// outlive a test, so the list is cleared before use.
std::vector<std::string> g_exports;

}  // namespace

TEST(CameraObject, MarkerMeshInAWorldIsHiddenWithRadius175)
{
    RecordingWorld w;
    L3DCamera* c = L3DCamera::Create(&w.world, nullptr);
    EXPECT_EQ(c->type, kTypeCamera);
    char name[16];
    c->GetName(name, sizeof name);
    EXPECT_STREQ(name, "Camera");
    EXPECT_EQ(c->GetPolygonCount(0), 16);
    EXPECT_EQ(c->GetPointCount(0), 13);  // merging off: the lens apex stays apart from the box corner
    EXPECT_FALSE(c->IsVisible());
    EXPECT_FALSE(c->IsBoundingBoxShown());
    EXPECT_FLOAT_EQ(c->GetRadius(), 175.0f);
    EXPECT_FLOAT_EQ(c->GetCollisionRadius(), 175.0f);
    LMaterial* m = w.world.materials->FindMaterialByName("$Qsp3D Mat$ Camera Material");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(static_cast<LPolygon*>(c->GetPolygonList()->head->data)->material, m);
    // The box object's corners follow the radius, 4 to 7 mirrored in y.
    const float k = 175.0f * std::sqrt(3.0f);
    // k is about 303.1 (175 times the root of 3), so point 0 has x = -303.1 and y = 303.1, and
    // point 4 has y = -303.1.
    const L3DPoint* p0 = c->boundingBox->GetPoints()->GetPoint(0);
    const L3DPoint* p4 = c->boundingBox->GetPoints()->GetPoint(4);
    EXPECT_FLOAT_EQ(p0->localPos[0], -k);
    EXPECT_FLOAT_EQ(p0->localPos[1], k);
    EXPECT_FLOAT_EQ(p4->localPos[1], -k);
    EXPECT_FLOAT_EQ(p4->localPos[2], k);
    // A second camera finds the material and makes no other.
    const int32_t materials = w.world.materials->count;
    // The result can be dropped: the world's list has taken the camera, as the count of 2 shows.
    L3DCamera::Create(&w.world, nullptr);
    EXPECT_EQ(w.world.materials->count, materials);
    EXPECT_EQ(w.world.cameras->count, 2);
}

TEST(CameraObject, CameraOutsideAWorldHasNoMarkerAndSavesByteZero)
{
    L3DCamera c;
    EXPECT_EQ(c.GetPolygonCount(0), 0);
    EXPECT_EQ(c.boundingBox, nullptr);
    // Values other than the defaults, and each different from the others, so that two fields
    // exchanged in the chunk would show.
    c.SetFocus(45);
    c.SetFog(kFogLinear, 0x00102030, 0.25f, 0.75f, 0.5f);
    ChunkBytes body;
    // After the leading zero byte and the 16-bit 4 come the focus, the fog mode, its colour,
    // start, end and density, then the name and the location. The comparison is byte for byte, so
    // a change of order or width fails here.
    body.U8(0).U16(4).F32(45).U16(kFogLinear).U32(0x00102030).F32(0.25f).F32(0.75f).F32(0.5f).Text("Camera");
    const std::vector<uint8_t> loc = LocationBytes(c);
    body.bytes.insert(body.bytes.end(), loc.begin(), loc.end());
    EXPECT_EQ(Written([&](QsbChunkWriter& w) { c.Save(w, 0); }), Chunk("CAME", body).bytes);
}

TEST(CameraObject, ShowOnlyWhileTheWorldShowsItsCameras)
{
    RecordingWorld w;
    L3DCamera* a = L3DCamera::Create(&w.world, nullptr);
    // Writing the flag changes no marker by itself. It only decides what the Show call after it
    // may do.
    w.world.cameras->shown = 0;
    a->Show();
    EXPECT_FALSE(a->IsVisible());
    w.world.cameras->shown = 1;
    // This call makes the marker visible, and the bounding box with it. Setting the flag alone
    // would leave both hidden.
    w.world.ShowCameras(1);
    EXPECT_TRUE(a->IsVisible());
    EXPECT_TRUE(a->IsBoundingBoxShown());
    // Added while the markers are not shown: hidden at once.
    w.world.cameras->shown = 0;
    L3DCamera* b = new L3DCamera(&w.world, nullptr);
    // The qualified call runs the base class's Show instead of the camera's own, which obeys the
    // flag. b is then meant to be visible when it is added, so the check below shows that
    // AddCamera hides it.
    b->L3DObject::Show();
    w.world.cameras->AddCamera(b);
    EXPECT_FALSE(b->IsVisible());
    w.world.ShowCameras(0);
    EXPECT_FALSE(a->IsVisible());
}

TEST(CameraObject, ListRemovalDestroysAndClearsTheCurrentCamera)
{
    RecordingWorld w;
    LBaseCamera& list = *w.world.cameras;
    L3DCamera* a = L3DCamera::Create(&w.world, nullptr);
    L3DCamera* b = L3DCamera::Create(&w.world, nullptr);
    b->SetName("Back");
    L3DCamera* c = L3DCamera::Create(&w.world, nullptr);
    // The search by name ignores case: "back" finds the camera named "Back".
    EXPECT_EQ(list.FindByName("back"), b);
    // A null name accepts the next camera whatever it is called, here b. With "camera" the search
    // passes over b, now named "Back", and reaches c, which kept its default name.
    EXPECT_EQ(list.FindNext(a, nullptr), b);
    EXPECT_EQ(list.FindNext(a, "camera"), c);
    EXPECT_EQ(list.FindNext(c, nullptr), nullptr);
    // Made current so that the removal has a pointer to clear; otherwise the world would keep the
    // address of a destroyed camera.
    w.world.currentCamera = b;
    EXPECT_EQ(list.RemoveCamera(b), 0);
    EXPECT_EQ(w.world.currentCamera, nullptr);
    // From here on b is only an address to look for in the list and must not be dereferenced.
    EXPECT_EQ(list.FindNext(b, nullptr), nullptr);  // b is gone: no longer listed
    L3DCamera outside;
    // A camera in no list is refused with a status and left alone, which matters here because this
    // one lives on the stack. Index 5 gets the same status, with only two cameras left.
    EXPECT_EQ(list.RemoveCamera(&outside), LBaseCamera::kStatusNoCamera);
    EXPECT_EQ(list.RemoveCameraAt(5), LBaseCamera::kStatusNoCamera);
    w.world.currentCamera = c;
    // Index -1 means the whole list: a and c both go, and the current camera c is cleared too.
    EXPECT_EQ(list.RemoveCameraAt(-1), 0);
    EXPECT_EQ(list.count, 0);
    EXPECT_EQ(w.world.currentCamera, nullptr);
}

TEST(CameraObject, FrameDrawsTheOtherCamerasMarkersNeverItsOwn)
{
    Cameras s;
    L3DCamera* viewer = s.Make(0);
    viewer->SetViewSize(640, 480);
    viewer->SetMaxVisibleDistance(2000);
    viewer->currentRenderer = &s.renderer;
    L3DCamera* ahead = s.Make(300);
    LMaterial* m = s.world.materials->FindMaterialByName("$Qsp3D Mat$ Camera Material");
    ASSERT_NE(m, nullptr);
    RecordingRenderer::Route(m);
    // Adds up what the renderer recorded for the polygons of one camera's marker, so 0 means that
    // nothing of it was drawn.
    auto drawnOf = [&](const L3DCamera* c) {
        int n = 0;
        for (LDataLinkNode* p = c->GetPolygonList()->head; p; p = p->next)
            n += s.renderer.CountPolygon(p->data);
        return n;
    };
    s.world.Render(viewer);
    EXPECT_EQ(drawnOf(ahead), 0);  // markers hidden until the world shows its cameras
    s.world.ShowCameras(1);
    // Without this the calls of the first frame would be counted together with those of the
    // second.
    s.renderer.calls.clear();
    s.world.Render(viewer);
    // Only more than zero is asked for, not all 16 polygons of the marker. The viewer's marker is
    // shown by now as well, so its count of 0 comes from the viewer being left out of its own
    // frame.
    EXPECT_GT(drawnOf(ahead), 0);
    EXPECT_EQ(drawnOf(viewer), 0);
}

TEST(CameraObject, PickingFindsAShownCameraOnlyWithTheCamerasKind)
{
    Cameras s;
    L3DCamera* viewer = s.Make(0);
    viewer->SetViewSize(640, 480);
    viewer->currentRenderer = &s.renderer;
    L3DCamera* ahead = s.Make(1500);
    // Pixel (320, 240) is the centre of the 640 x 480 view, so it looks straight along z at the
    // camera 1500 away. While the marker is hidden the pick passes it by.
    EXPECT_EQ(s.world.FindObjectAt(viewer, 320, 240, kPickCameras), nullptr) << "hidden";
    s.world.ShowCameras(1);
    EXPECT_EQ(s.world.FindObjectAt(viewer, 320, 240, kPickCameras), ahead);
    // The same pixel with another kind finds nothing, and so does the right kind at (2, 2), near
    // the corner of the view. The viewer is shown too but is not returned.
    EXPECT_EQ(s.world.FindObjectAt(viewer, 320, 240, kPickObjects), nullptr);
    EXPECT_EQ(s.world.FindObjectAt(viewer, 2, 2, kPickCameras), nullptr);
}

TEST(CameraObject, MoveResolvedAgainstTheStaticPolygonsAroundIt)
{
    struct Case {
        const char* name;
        float radius, to;
        int touched;
    };
    // A wall across z = 500. The radius grows the box of the move: the marker's 175 reaches the
    // wall from 400, a radius of 10 does not.
    const Case cases[] = {
        {"through the wall", 175, 600, 1},
        {"radius reaches the wall", 175, 400, 1},
        {"small radius short of the wall", 10, 400, 0},
        {"far from the wall", 175, 100, 0},
        {"not moved", 175, 0, 0},
    };
    // Each case builds its own world, so the corrected position of one move cannot influence the
    // next.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        RecordingWorld w;
        auto* wall = new L3DObject("wall", &w.world);  // owned by the world
        wall->GetPoints()->world = &w.world;
        // Two triangles sharing a diagonal make a square of 2000 x 2000 at z = 500, much wider
        // than the box of the move, so its edges play no part.
        const float corners[2][3][3] = {{{-1000, -1000, 500}, {1000, -1000, 500}, {1000, 1000, 500}},
                                        {{-1000, -1000, 500}, {1000, 1000, 500}, {-1000, 1000, 500}}};
        for (const auto& t : corners) {
            LPolygon* p = w.driver.CreatePolygon(wall, 2, nullptr);
            for (const auto& v : t)
                p->AddVertexCoords(v[0], v[1], v[2], 0, 0, 0, 0);
            wall->AddPolygon(p, 1);
        }
        w.world.AddObject(wall, 1);
        // The wall is in the world and static before the cluster is optimized, so the optimization
        // has it to work on.
        wall->SetStatic(0);
        w.world.cluster->Optimize();
        L3DCamera* c = L3DCamera::Create(&w.world, nullptr);
        c->SetCollisionRadius(k.radius);
        // Both ends of the move are written straight into the fields: it starts at the origin and
        // ends at z = to. The radius must be set before the move is resolved.
        c->previousPosition[0] = c->previousPosition[1] = c->previousPosition[2] = 0;
        c->position[0] = c->position[1] = 0;
        c->position[2] = k.to;
        EXPECT_EQ(c->ResolveCollisions(c), k.touched);
        // A touching move is cut back: with radius 175 the camera may stand at 500 - 175 = 325 at
        // most, give or take 0.001. A move that touches nothing must keep its end point.
        if (k.touched)
            EXPECT_LE(c->position[2], 500.0f - k.radius + 1e-3f) << "stopped in front of the wall";
        else
            EXPECT_FLOAT_EQ(c->position[2], k.to);
    }
}

TEST(World, AxisObjectIsAWireframeMeshOutsideTheObjectList)
{
    RecordingDriver driver;
    L3DWorld world(&driver);
    ASSERT_NE(world.axis, nullptr);
    char name[16];
    world.axis->GetName(name, sizeof name);
    EXPECT_STREQ(name, "Axis_Obj");
    EXPECT_EQ(world.axis->GetPointCount(0), 22);
    EXPECT_EQ(world.axis->GetPolygonCount(0), 14);
    // Index -1 means not listed. Together with the counter still at 0 this shows that the axis
    // mesh does not use up a number meant for the world's objects.
    EXPECT_EQ(world.GetObjectIndex(world.axis.get()), -1);
    EXPECT_EQ(world.objectCounter, 0);
    // The letters and axes are line pieces: a triangle repeating its first vertex.
    const LPolygon* xAxis = world.axis->GetPolygon(0);
    // The pointers are compared, so both corners are the same point of the mesh, not merely two
    // points with equal coordinates.
    EXPECT_EQ(xAxis->GetVertex(0), xAxis->GetVertex(2));
    EXPECT_FLOAT_EQ(xAxis->GetVertex(1)->localPos[0], 50.0f);
    for (int32_t i = 0; i < 14; ++i)
        EXPECT_EQ(world.axis->GetPolygon(i)->material, world.GetDefaultMaterial()) << i;
    EXPECT_EQ(world.axis->IsWireframe(), 1);
}

TEST(World, RemoveAllLeavesTheTwoDefaultMaterialsAndAWorkingWorld)
{
    RenderingWorld w;
    L3DWorld& world = w.world;
    const L3DLocation at;
    // One thing of each kind goes in, so that every zero after RemoveAll means something was taken
    // away. They also refer to each other: the blob and the background use the wood material,
    // which uses the texture.
    L3DObject* object = new L3DObject("thing", &world);
    world.AddObject(object, 0);
    L3DObject* clone = object->Clone(nullptr);
    ASSERT_NE(clone, nullptr);
    world.currentCamera = L3DCamera::Create(&world, nullptr);
    world.lights->CreateLight(L3DLight::kDynamic, &at, 100, 255, 0xFFFFFF);
    world.sprites->CreateSprite(&world, nullptr);
    auto* texture = new LTexture(&world, "wood", nullptr);  // owned by the list
    world.textures->AddTexture(texture);
    LMaterial* wood = world.materials->CreateMaterial("wood", texture, 0x00FF00, 0, nullptr);
    world.sounds->CreateSound("bang");
    world.blobs->CreateBlob(at, "smoke", 10, 10, wood, nullptr);
    world.zones->CreateZone(&at, 10, 10, 10, 1, nullptr);
    ASSERT_EQ(world.SetBackground(wood), 0);
    world.worldFlags = kWorldAxisShown;

    world.RemoveAll();
    EXPECT_EQ(world.GetObjectCount(), 0);
    EXPECT_EQ(world.objectCounter, 0);
    EXPECT_EQ(world.cameras->count, 0);
    EXPECT_EQ(world.currentCamera, nullptr);
    EXPECT_EQ(world.lights->all.count, 0);
    EXPECT_EQ(world.sprites->count, 0);
    EXPECT_EQ(world.textures->count, 0);
    EXPECT_EQ(world.sounds->count, 0);
    EXPECT_EQ(world.blobs->count, 0);
    EXPECT_EQ(world.zones->count, 0);
    EXPECT_EQ(world.background, nullptr);
    EXPECT_EQ(world.GetBackgroundMaterial(), nullptr);
    EXPECT_EQ(world.worldFlags, 0u);
    // An assert, because the next two lines index into the list. The order counts as well: the
    // default material first, the default shadow material second.
    ASSERT_EQ(world.materials->count, 2);
    EXPECT_EQ(world.materials->GetMaterialAt(0), world.GetDefaultMaterial());
    EXPECT_EQ(world.materials->GetMaterialAt(1), world.GetDefaultShadowMaterial());
    EXPECT_EQ(world.materials->materialCount, 2);

    // The world takes new things and draws them.
    L3DObject* late = L3DObject::CreateBrick(&world, 10, 10, 10);
    world.AddObject(late, 1);
    late->SetPosition(0, 0, 100);
    // The frame is seen through the fixture's own camera, since RemoveAll took the one created
    // above.
    world.Render(&w.camera);
    EXPECT_EQ(world.GetObjectCount(), 1);
    EXPECT_EQ(world.materials->count, 2);
}

TEST(WorldSave, WorldChunkFieldsAndEmptyBackground)
{
    RecordingWorld w;
    w.world.objectCounter = 0x10007;  // low 16 bits written
    w.world.worldFlags = 0x800000;
    w.world.userValue = 0xAABBCCDD;
    L3DCamera::Create(&w.world, nullptr);
    // The cleared save flag is there for the SaveCameras check further down, which must still find
    // this camera.
    L3DCamera::Create(&w.world, nullptr)->SetSaved(0);
    for (int culling : {1, 0}) {
        SCOPED_TRACE(culling);
        w.world.culling = culling;
        ChunkBytes body;
        // The first field is the reverse of culling: culling 1 is written as 0, and culling 0 as
        // 1. The 7 is what remains of 0x10007 in 16 bits.
        body.U16(culling ? 0 : 1).U16(1).U16(7).U32(0x800000).U16(1);
        // Without a background the chunk is still written, as a bare header with size 0.
        body.Tag("BKGD").U32(0);
        body.Tag("OUSE").U32(4).U32(0xAABBCCDD);
        EXPECT_EQ(Written([&](QsbChunkWriter& q) { w.world.SaveWorld(q, 0); }), Chunk("WORL", body).bytes);
    }
    // Cameras are written whatever their save flag.
    const std::vector<uint8_t> cameras = Written([&](QsbChunkWriter& q) { w.world.SaveCameras(q, 0); });
    ASSERT_GE(cameras.size(), 4u);
    EXPECT_EQ(std::memcmp(cameras.data(), "CAME", 4), 0);
    size_t chunks = 0;
    // Steps from chunk to chunk by the 8 header bytes plus the stored size, and stops when no
    // whole header is left. A wrong size would spoil the count. The size is copied out because it
    // need not be aligned.
    for (size_t at = 0; at + 8 <= cameras.size(); ++chunks) {
        uint32_t size;
        std::memcpy(&size, cameras.data() + at + 4, 4);
        at += 8 + size;
    }
    EXPECT_EQ(chunks, 2u);
}

TEST(WorldSave, BackgroundRectWithoutTextureSavesAnEmptyBackground)
{
    RecordingWorld w;
    // -1 stands for 1: the width takes the full 640, and the height 0.5 of 480, which is 240.
    EXPECT_EQ(w.world.SetBackgroundRect(-1, 0.5f, -1, -1), 0);
    ASSERT_NE(w.world.background, nullptr);
    EXPECT_EQ(w.world.background->size[0], 640);
    EXPECT_EQ(w.world.background->size[1], 240);
    EXPECT_FLOAT_EQ(w.world.backgroundWidthFraction, 1.0f);
    EXPECT_FLOAT_EQ(w.world.backgroundHeightFraction, 0.5f);
    EXPECT_FLOAT_EQ(w.world.background->GetScaleX(), 1.0f);
    const std::vector<uint8_t> b = Written([&](QsbChunkWriter& q) { w.world.SaveWorld(q, 0); });
    ChunkBytes empty;
    empty.Tag("BKGD").U32(0);
    // The chunk lies inside "WORL", so its header is searched for among the bytes. It is empty
    // although the sprite exists, because the sprite has no texture.
    EXPECT_NE(std::search(b.begin(), b.end(), empty.bytes.begin(), empty.bytes.end()), b.end());
    // Values a scene file may hold: NaN and infinities count as 1, sizes stop at the int range.
    EXPECT_EQ(w.world.SetBackgroundRect(NAN, 1e30f, INFINITY, -1), 0);
    EXPECT_EQ(w.world.background->size[0], 640);
    EXPECT_EQ(w.world.background->size[1], INT32_MAX);
    EXPECT_FLOAT_EQ(w.world.backgroundWidthFraction, 1.0f);
    EXPECT_FLOAT_EQ(w.world.background->GetScaleX(), 1.0f);
    // No driver, no sprite.
    L3DWorld bare;
    EXPECT_EQ(bare.SetBackgroundRect(1, 1, 1, 1), 3);
}

TEST(WorldSave, TexturedBackgroundAndItsExportedFileName)
{
    char here[260];
    // The export's destination is expected to be a full path in the current directory, so that
    // directory is needed for the comparison at the end.
    ASSERT_GT(GetCurrentDir(sizeof here, here), 0u);
    RecordingWorld w;
    // Only notes the destination and returns 0, so the callback itself writes no file.
    w.world.exportCallback = [](void*, const LTexture*, const char*, const char* destination, int, char*, size_t) {
        g_exports.push_back(destination);
        return 0;
    };
    g_exports.clear();
    LTexture* t = w.world.driver->CreateTexture(&w.world, "..\\x.bmp", nullptr);
    w.world.textures->AddTexture(t);
    LMaterial* plain = w.world.materials->CreateMaterial("plain", nullptr, 0x808080, 0, nullptr);
    // A material without a texture is refused with status 2, and no background sprite is made for
    // it.
    EXPECT_EQ(w.world.SetBackground(plain), 2);
    EXPECT_EQ(w.world.background, nullptr);
    // Made by hand and not put into the list, to show that SetBackground does that itself.
    auto* sky = new LMaterial(&w.world, "sky", t, 0xFFFFFF, 0, nullptr);
    EXPECT_EQ(w.world.SetBackground(sky), 0);
    EXPECT_NE(w.world.materials->FindNode(sky), nullptr);  // listed when absent
    EXPECT_EQ(w.world.GetBackgroundMaterial(), sky);
    ASSERT_NE(w.world.background, nullptr);
    EXPECT_EQ(w.world.background->texture, t);
    EXPECT_EQ(w.world.background->drawMode, uint32_t(kSpriteTextured));
    EXPECT_EQ(w.world.SetBackgroundRect(0.5f, 0.25f, 2.0f, 3.0f), 0);
    ChunkBytes body;
    // The bare file name comes first, then the name as the texture has it. The scales 2 and 3
    // stand before the fractions 0.5 and 0.25, the reverse of the argument order of
    // SetBackgroundRect.
    body.Text("x.bmp").Text("..\\x.bmp").F32(2).F32(3).F32(0.5f).F32(0.25f);
    ChunkBytes material;
    // The material chunk is nested at the end of the background's body and counts in its size. It
    // holds the texture's name before the material's.
    material.Text("..\\x.bmp").Text("sky");
    const ChunkBytes bkmt = Chunk("BKMT", material);
    body.bytes.insert(body.bytes.end(), bkmt.bytes.begin(), bkmt.bytes.end());
    const ChunkBytes expected = Chunk("BKGD", body);
    const std::vector<uint8_t> b = Written([&](QsbChunkWriter& q) { w.world.SaveWorld(q, kSaveExportTextures); });
    EXPECT_NE(std::search(b.begin(), b.end(), expected.bytes.begin(), expected.bytes.end()), b.end());
    // Exactly one export is expected. The "..\" of the texture's name is dropped, so the file
    // lands in the current directory and not above it.
    EXPECT_EQ(g_exports, std::vector<std::string>{std::string(here) + "\\x.bmp"});
}
