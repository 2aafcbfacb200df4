// Blobs, the ready-made shapes and the texture shadow.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "ChunkBytes.h"
#include "RecordingDriver.h"
#include "engine3d/L3DBlob.h"
#include "engine3d/L3DCamera.h"
#include "engine3d/L3DPoint.h"
#include "engine3d/LMaterial.h"
#include "engine3d/LPolygon.h"
#include "engine3d/LTexture.h"
#include "engine3d/QsbChunkWriter.h"

namespace {

// The height of a vertex in the object's current points.
float Y(const L3DObject& o, int vertex) { return o.GetPoints()->GetPoint(vertex)->localPos[1]; }

}  // namespace

TEST(Blob, BuildGrid)
{
    RecordingWorld w;
    L3DLocation at;
    // A blob is two triangles over four shared points, centred on its origin: height 10 runs from
    // -5 to 5.
    L3DBlob* b = w.world.blobs->CreateBlob(at, "b", 10, 10, nullptr, nullptr);
    ASSERT_EQ(b->GetPolygonCount(0), 2);
    EXPECT_EQ(b->type, kTypeBlob);
    EXPECT_EQ(b->GetPoints()->count, 4);
    EXPECT_FLOAT_EQ(Y(*b, 0), -5.0f);
    // kBlobKeepSize keeps the width at 10 while the new height of 20 moves the corners to -10 and
    // 10. Vertices 0 and 3 are the lower edge, 1 and 2 the upper.
    b->BuildGrid(kBlobKeepSize, 20, nullptr);
    EXPECT_EQ(b->width, 10);
    for (int v : {0, 3})
        EXPECT_FLOAT_EQ(Y(*b, v), -10.0f) << v;
    for (int v : {1, 2})
        EXPECT_FLOAT_EQ(Y(*b, v), 10.0f) << v;
    // Same size, new material: only the material changes.
    LMaterial* m = w.world.materials->CreateMaterial("m", nullptr, 0, 0, nullptr);
    b->BuildGrid(10, 20, m);
    EXPECT_EQ(b->GetPolygon(0)->material, m);
    EXPECT_EQ(b->GetPolygon(1)->material, m);
    EXPECT_FLOAT_EQ(Y(*b, 1), 10.0f);
    // Triangles (3, 1, 0) and (2, 1, 3).
    const LBasePoint* pool = b->GetPoints();
    // Pointers are compared, not coordinates: the triangles must use the pool's own points, or
    // moving those would not move the blob.
    EXPECT_EQ(b->GetPolygon(0)->GetVertex(0), pool->GetPoint(3));
    EXPECT_EQ(b->GetPolygon(1)->GetVertex(0), pool->GetPoint(2));
    EXPECT_EQ(b->GetPolygon(1)->GetVertex(2), pool->GetPoint(3));
}

TEST(Blob, HiddenWhileTheWorldHidesBlobs)
{
    RecordingWorld w;
    L3DLocation at;
    // Set before the blob is made, so the blob starts hidden. Show cannot override it while the
    // world hides blobs.
    w.world.blobs->shown = 0;
    L3DBlob* b = w.world.blobs->CreateBlob(at, "b", 10, 10, nullptr, nullptr);
    EXPECT_EQ(b->IsVisible(), 0);
    b->Show();
    EXPECT_EQ(b->IsVisible(), 0);
    // The only blob has index 0, so index 1 is refused with 11 and the blob stays to be found by
    // name, in either case.
    EXPECT_EQ(w.world.blobs->RemoveBlob(1, 1), 11);
    EXPECT_EQ(w.world.blobs->FindByName("B"), b);
    EXPECT_EQ(w.world.blobs->RemoveBlobByPointer(b, 1), 0);
    EXPECT_EQ(w.world.blobs->GetCount(), 0);
}

TEST(Blob, TurnsOnlyAboutItsAxes)
{
    // Bit 4 lets the blob turn about its second angle; with 0 it stays as it was. The first angle
    // is left alone in both runs.
    for (int axes : {0, 4}) {
        SCOPED_TRACE(axes);
        RecordingWorld w;
        L3DLocation at;
        at.Set(0, 0, 0, 0, 0, 100);
        L3DBlob* b = w.world.blobs->CreateBlob(at, "b", 10, 10, nullptr, nullptr);
        b->facingAxes = axes;
        L3DCamera camera;
        camera.SetViewSize(640, 480);
        camera.SetPosition(100, 0, 0);
        w.world.blobs->TurnBlobsToCamera(&camera);
        EXPECT_EQ(b->angles[1] != 0.0f, axes != 0);
        EXPECT_FLOAT_EQ(b->angles[0], 0.0f);
    }
}

TEST(Blob, SaveCountsOnlySavedBlobs)
{
    RecordingWorld w;
    L3DLocation at;
    L3DBlob* b = w.world.blobs->CreateBlob(at, "b", 10, 10, nullptr, nullptr);
    // The blob stays in the list but is not to be saved. The chunk is still written, its 2 bytes
    // holding a count of 0.
    b->flags &= ~kObjSaved;
    MemoryOutputStream stream;
    {
        QsbChunkWriter writer(stream);
        w.world.blobs->Save(writer);
    }
    ChunkBytes e;
    e.Tag("BBLO").U32(2).U16(0);
    EXPECT_EQ(StreamBytes(stream), e.bytes);
}

TEST(Shapes, CountsAndNames)
{
    // The makers are plain function pointers, which lambdas without captures convert to.
    struct Case {
        const char* name;
        L3DObject* (*make)(L3DWorld*);
        const char* objectName;
        int32_t vertices, triangles;
    };
    // The spheres fit (segments + 1) x rings + 2 points and 2 x segments x rings triangles, where
    // rings -1 means segments / 2 - 1. For 16 that is 7 rings: 17 x 7 + 2 = 121 points and 2 x 16
    // x 7 = 224 triangles. Zero segments with 3 rings leave 5 points and no triangle. A brick of
    // size 0 keeps 8 separate corners although they coincide.
    const Case cases[] = {
        {"brick of size 0", [](L3DWorld* w) { return L3DObject::CreateBrick(w, 0, 0, 0); }, "Brick #0", 8, 12},
        {"sphere 16 / -1", [](L3DWorld* w) { return L3DObject::CreateSphere(w, 1, 1, 1, 16, -1); }, "Sphere #0", 121, 224},
        {"sphere of 0 segments", [](L3DWorld* w) { return L3DObject::CreateSphere(w, 1, 1, 1, 0, 3); }, "Sphere #0", 5, 0},
        {"pyramid", [](L3DWorld* w) { return L3DObject::CreatePyramid(w, 2, 2, 2); }, "Pyramid #0", 5, 6},
        {"plane", [](L3DWorld* w) { return L3DObject::CreatePlane(w, 2, 2, 1, 1); }, "Plane #0", 4, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh world for each case starts the shape counters again, so the names end in #0.
        RecordingWorld w;
        // The test owns the shape, and frees it before the world it belongs to.
        std::unique_ptr<L3DObject> o(c.make(&w.world));
        ASSERT_TRUE(o);
        EXPECT_STREQ(o->StoredName(), c.objectName);
        EXPECT_EQ(o->GetPoints()->count, c.vertices);
        EXPECT_EQ(o->GetPolygonCount(0), c.triangles);
        // The sphere of 0 segments has no first polygon to look at.
        if (c.triangles) {
            EXPECT_EQ(o->GetPolygon(0)->material, w.world.GetDefaultMaterial());
        }
    }
}

TEST(Shapes, RejectedArgumentsKeepTheCounter)
{
    RecordingWorld w;
    EXPECT_EQ(L3DObject::CreateBrick(&w.world, -1, 1, 1), nullptr);
    EXPECT_EQ(L3DObject::CreatePlane(&w.world, 1, -1, 1, 1), nullptr);
    // With rings -1, both 2 and 3 segments work out to 0 rings (2 / 2 - 1 and 3 / 2 - 1), which is
    // refused.
    for (int segments : {2, 3})
        EXPECT_EQ(L3DObject::CreateSphere(&w.world, 1, 1, 1, segments, -1), nullptr) << segments;
    EXPECT_EQ(L3DObject::CreateSphere(&w.world, 1, 1, 1, -1, 2), nullptr);
    EXPECT_EQ(w.world.sphereCount, 0);
    // Refused calls used up no number, and the brick does not advance the spheres' counter, so the
    // second sphere is #1.
    std::unique_ptr<L3DObject> brick(L3DObject::CreateBrick(&w.world, 1, 1, 1));
    std::unique_ptr<L3DObject> first(L3DObject::CreateSphere(&w.world, 1, 1, 1, 8, -1));
    std::unique_ptr<L3DObject> second(L3DObject::CreateSphere(&w.world, 1, 1, 1, 8, -1));
    EXPECT_STREQ(second->StoredName(), "Sphere #1");
}

TEST(Shapes, PlaneRepeats)
{
    struct Case {
        float repeatY, repeatX;
        float bottomV, topV, leftU, rightU;
    };
    // A negative repeat turns the texture round: -1 puts 1 at the bottom and 0 at the top, and -3
    // runs from 3 on the left to 0 on the right. CreatePlane takes the vertical repeat first.
    for (const Case& c : {Case{1, 1, 0, 1, 0, 1}, Case{-1, 1, 1, 0, 0, 1}, Case{2, -3, 0, 2, 3, 0}}) {
        SCOPED_TRACE(c.repeatY);
        RecordingWorld w;
        std::unique_ptr<L3DObject> o(L3DObject::CreatePlane(&w.world, 4, 2, c.repeatY, c.repeatX));
        const LBasePoint* pool = o->GetPoints();
        // Points 0 and 1 share the left edge and differ in v; points 0 and 2 share the bottom edge
        // and differ in u.
        EXPECT_FLOAT_EQ(pool->GetPoint(0)->storedUV[1], c.bottomV);
        EXPECT_FLOAT_EQ(pool->GetPoint(1)->storedUV[1], c.topV);
        EXPECT_FLOAT_EQ(pool->GetPoint(0)->storedUV[0], c.leftU);
        EXPECT_FLOAT_EQ(pool->GetPoint(2)->storedUV[0], c.rightU);
    }
}

TEST(TextureShadow, SizeMaterialAndHeight)
{
    RecordingWorld w;
    L3DObject a("twin", &w.world), b("twin", &w.world);
    a.EnableShadow(1);
    ASSERT_TRUE(a.shadow);
    EXPECT_TRUE(a.flags & kObjTextureShadow);
    int32_t width = 0, height = 0;
    a.GetShadowTextureSize(&width, &height);
    EXPECT_EQ(width, 20);
    EXPECT_EQ(height, 20);
    // Until a texture is set, the shadow uses the world's shared default material.
    EXPECT_EQ(a.GetShadowMaterial(), w.world.GetDefaultShadowMaterial());
    a.SetShadowTextureSize(64, 32);
    a.GetShadowTextureSize(&width, &height);
    EXPECT_EQ(width, 64);
    EXPECT_EQ(height, 32);
    // Removing the texture from the default material releases nothing and makes it flat.
    const int32_t materials = w.world.materials->count;
    a.SetShadowTexture(nullptr);
    EXPECT_EQ(w.world.materials->count, materials);
    // The flag is set on the shared material, so other objects that still use it are affected too.
    EXPECT_TRUE(w.world.GetDefaultShadowMaterial()->flags & kMaterialFlat);
    // Objects named alike share one material.
    LTexture* t = w.world.driver->CreateTexture(&w.world, "blot", nullptr);
    // The default material cannot take the texture for one object alone, so a material named after
    // the object is made. The second object has the same name and finds that one.
    a.SetShadowTexture(t);
    b.SetShadowTexture(t);
    ASSERT_NE(a.GetShadowMaterial(), w.world.GetDefaultShadowMaterial());
    EXPECT_EQ(a.GetShadowMaterial(), b.GetShadowMaterial());
    EXPECT_STREQ(a.GetShadowMaterial()->name, "ShadowMat : twin");
    EXPECT_EQ(a.GetShadowTexture(), t);
    EXPECT_EQ(a.GetShadowMaterial()->opacity, 192);
    // No static ground: far below.
    a.UpdateShadowHeight();
    // The shadow lies 0.1 above the ground, and without ground the height is -9999999. Floats of
    // that size are 1 apart, so the 0.1 is lost in rounding.
    EXPECT_FLOAT_EQ(a.shadow->vertices[0]->localPos[1], 0.1f - 9999999.0f);
}

TEST(TextureShadow, ReplaceMaterialRecursesOnlyForOne)
{
    // With 1 the replacement goes down to the child; with 2 it stops at the object itself. Both
    // bricks start with the default material, so the child's tells the two apart.
    for (int recursive : {1, 2}) {
        SCOPED_TRACE(recursive);
        RecordingWorld w;
        std::unique_ptr<L3DObject> parent(L3DObject::CreateBrick(&w.world, 1, 1, 1));
        L3DObject* child = L3DObject::CreateBrick(&w.world, 1, 1, 1);
        child->SetParent(parent.get(), 0);
        LMaterial* m = w.world.materials->CreateMaterial("m", nullptr, 0, 0, nullptr);
        parent->ReplaceMaterial(w.world.GetDefaultMaterial(), m, recursive);
        EXPECT_EQ(parent->GetPolygon(0)->material, m);
        EXPECT_EQ(child->GetPolygon(0)->material == m, recursive == 1);
    }
}
