// Material caches: the numbering of their points, the rebuild, the frame's indices and what
// reaches the renderer.
#include <gtest/gtest.h>

#include <array>

#include "RecordingRenderer.h"
#include "engine3d/L3DObject.h"
#include "engine3d/L3DPoint.h"
#include "engine3d/L3DWorld.h"
#include "engine3d/LCacheMaterial.h"
#include "engine3d/LMaterial.h"
#include "engine3d/LPolygon.h"

namespace {

// An object in front of the camera whose triangles draw through their caches.
struct CachedScene : RenderingWorld {
    CachedScene()
    {
        driver.accelerated = 1;
        object = new L3DObject("mesh", &world);  // owned by the world
        world.AddObject(object, 0);
        object->SetPosition(0, 0, 500);
    }
    // A triangle of the material; facing the camera unless reversed.
    LPolygon* Triangle(const float (&p)[3][3], LMaterial* material, bool reversed = false)
    {
        LPolygon* t = driver.CreatePolygon(object, 2, nullptr);
        for (int i = 0; i < 3; ++i) {
            const float* v = p[reversed ? i : (3 - i) % 3];
            t->AddVertexCoords(v[0], v[1], v[2], 0, 0, 0, 0);
        }
        object->AddPolygon(t, 1);
        t->SetMaterial(material);
        return t;
    }
    // Two triangles sharing the edge (0, 0)-(10, 10).
    void Pair(LMaterial* material)
    {
        first = Triangle({{0, 0, 0}, {0, 10, 0}, {10, 10, 0}}, material);
        second = Triangle({{0, 0, 0}, {10, 10, 0}, {10, 0, 0}}, material);
    }
    LCacheMaterial* Cache(const LMaterial* m) const { return object->GetCaches()->Find(m); }
    LMaterial* Material(const char* name)
    {
        LMaterial* m = world.materials->CreateMaterial(name, nullptr, 0x00FF00, 0, nullptr);
        RecordingRenderer::Route(m);
        return m;
    }

    L3DObject* object;
    LPolygon* first = nullptr;
    LPolygon* second = nullptr;
};

}  // namespace

TEST(MaterialCache, SharedEdgeNumbersFourPointsAndRebuildsSixIndices)
{
    CachedScene s;
    LMaterial* m = s.Material("m");
    s.Pair(m);
    LCacheMaterial* c = s.Cache(m);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->vertexCount, 4u);
    EXPECT_EQ(c->dirty, 1u);
    c->Rebuild(&s.camera, s.object);
    EXPECT_EQ(c->indexCount, 6u);
    EXPECT_EQ(c->vertexCount, 4u);
    EXPECT_EQ(c->dirty, 0u);
    // Shared points carry one record: the first and second triangle's shared vertices agree.
    EXPECT_EQ(s.first->GetVertex(0)->rendererVertex, s.second->GetVertex(0)->rendererVertex);
    EXPECT_EQ(s.first->GetVertex(0)->rendererVertex, &c->vertexRecords[s.first->GetVertex(0)->cacheIndex]);
    // The records hold the projected screen position.
    EXPECT_FLOAT_EQ(c->vertexRecords[0].x, s.first->GetVertex(0)->screenPos[0]);
}

TEST(MaterialCache, RemovalUnnumbersEveryPointAndEveryIndexStaysValid)
{
    CachedScene s;
    LMaterial* m = s.Material("m");
    s.Pair(m);
    s.world.Render(&s.camera);
    LCacheMaterial* c = s.Cache(m);
    s.object->GetCaches()->RemovePolygon(m, s.second);
    // All three points lose their number, the two shared with the first triangle too.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(s.second->GetVertex(i)->cacheIndex, LCacheMaterial::kNoIndex) << i;
    EXPECT_EQ(c->vertexCount, 1u);
    s.renderer.calls.clear();
    s.camera.SetPositionChanged(1);
    s.world.Render(&s.camera);
    EXPECT_EQ(s.renderer.Count("cache"), 1);
    EXPECT_EQ(c->indexCount, 3u);
    EXPECT_EQ(c->vertexCount, 3u);
    EXPECT_EQ(s.renderer.badIndices, 0);
}

TEST(MaterialCache, APointLeftByADetachedTriangleKeepsNoRecordOfItsCache)
{
    CachedScene s;
    LMaterial* m = s.Material("m");
    s.first = s.Triangle({{0, 0, 0}, {0, 10, 0}, {10, 10, 0}}, m);
    // A quadrangle (never cached) sharing the point (0, 0, 0).
    LPolygon* quad = s.driver.CreatePolygon(s.object, 2, nullptr);
    quad->maxVertices = 4;
    for (const auto& v : {std::array<float, 2>{0, 0}, {-10, 0}, {-10, -10}, {0, -10}})
        quad->AddVertexCoords(v[0], v[1], 0, 0, 0, 0, 0);
    s.object->AddPolygon(quad, 1);
    s.world.Render(&s.camera);
    L3DPoint* shared = s.first->GetVertex(0);
    ASSERT_EQ(shared, quad->GetVertex(0));
    ASSERT_NE(shared->rendererVertex, nullptr);
    s.first->DetachSharedVertices();
    EXPECT_NE(s.first->GetVertex(0), shared);
    EXPECT_EQ(shared->rendererVertex, nullptr);
    // The triangle leaves its material: the cache and its records go, the quadrangle still draws.
    s.first->SetMaterial(s.world.GetDefaultMaterial());
    EXPECT_EQ(s.Cache(m), nullptr);
    s.camera.SetPositionChanged(1);
    s.world.Render(&s.camera);
    EXPECT_EQ(s.renderer.badIndices, 0);
}

TEST(MaterialCache, WhatReachesTheRenderer)
{
    struct Case {
        const char* name;
        bool hidden;
        bool shadowMaterial;
        int caches;
    };
    for (const Case& c : {Case{"plain", false, false, 1}, Case{"hidden", true, false, 0},
                          Case{"default shadow material", false, true, 0}}) {
        SCOPED_TRACE(c.name);
        CachedScene s;
        LMaterial* m = c.shadowMaterial ? s.world.GetDefaultShadowMaterial() : s.Material("m");
        if (c.hidden)
            m->Hide();
        s.Pair(m);
        s.world.Render(&s.camera);
        EXPECT_EQ(s.renderer.Count("cache"), c.caches);
        // Polygons of a cache are not drawn one by one as well.
        EXPECT_EQ(s.renderer.Count("polygon"), 0);
        // A hidden material keeps its cache; the shadow material's is never built and goes.
        EXPECT_EQ(s.Cache(m) != nullptr, !c.shadowMaterial);
    }
}

TEST(MaterialCache, AFrameOfTrianglesOnlyDrawsQuadranglesAgainOnceAPolygonChangesShape)
{
    CachedScene s;
    LMaterial* m = s.Material("m");
    s.Pair(m);
    auto frame = [&s] {
        s.renderer.calls.clear();
        s.camera.SetPositionChanged(1);
        s.world.Render(&s.camera);
        return s.renderer.Count("polygon");
    };
    EXPECT_EQ(frame(), 0);
    EXPECT_EQ(frame(), 0);
    // A cached triangle gains a fourth vertex: it is drawn one by one from then on.
    s.first->maxVertices = 4;
    ASSERT_EQ(s.first->AddVertexCoords(-5, 5, 0, 0, 0, 0, 0), 0);
    EXPECT_EQ(frame(), 1);
    EXPECT_EQ(frame(), 1);
    ASSERT_EQ(s.first->RemoveVertexAt(3), 0);
    EXPECT_EQ(frame(), 0);
    // A quadrangle joins the frame.
    LPolygon* quad = s.driver.CreatePolygon(s.object, 2, nullptr);
    quad->maxVertices = 4;
    for (const auto& v : {std::array<float, 2>{0, 0}, {-10, 0}, {-10, -10}, {0, -10}})
        quad->AddVertexCoords(v[0], v[1], 0, 0, 0, 0, 0);
    s.object->AddPolygon(quad, 1);
    quad->SetMaterial(m);
    EXPECT_EQ(frame(), 1);
    EXPECT_EQ(frame(), 1);
    s.object->RemovePolygon(s.object->GetPolygonCount(0) - 1);
    EXPECT_EQ(frame(), 0);
    EXPECT_EQ(s.renderer.badIndices, 0);
}

TEST(MaterialCache, WhollyInsideSkipsBackFaceTestsCrossingCullsAndClips)
{
    CachedScene s;
    LMaterial* m = s.Material("m");
    s.Triangle({{0, 0, 0}, {0, 10, 0}, {10, 10, 0}}, m);
    s.Triangle({{20, 0, 0}, {20, 10, 0}, {30, 10, 0}}, m, true);
    ASSERT_EQ(s.world.culling, 1);
    s.world.Render(&s.camera);
    LCacheMaterial* c = s.Cache(m);
    // Wholly inside: both triangles indexed, the back face too.
    ASSERT_EQ(s.object->GetCaches()->clipping, 0u);
    EXPECT_EQ(c->indexCount, 6u);
    // With clipping the back face is culled.
    c->BuildFrameIndices(1, &s.camera, s.object);
    EXPECT_EQ(c->indexCount, 3u);
}

TEST(MaterialCache, CrossingTriangleGoesToTheRenderListOnItsOwn)
{
    CachedScene s;
    LMaterial* m = s.Material("m");
    // One inside the view, one reaching far past its left edge.
    s.Triangle({{0, 0, 0}, {0, 10, 0}, {10, 10, 0}}, m);
    LPolygon* wide = s.Triangle({{-5000, 0, 0}, {-5000, 10, 0}, {10, 10, 0}}, m);
    s.world.Render(&s.camera);
    ASSERT_EQ(s.object->GetCaches()->clipping, 1u);
    EXPECT_EQ(s.Cache(m)->indexCount, 3u);
    EXPECT_EQ(s.renderer.CountPolygon(wide), 1);
    EXPECT_EQ(s.renderer.Count("cache"), 1);
}

TEST(MaterialCache, TranslucentMaterialDrawsOneByOneAndQuadsStayOutOfCaches)
{
    CachedScene s;
    LMaterial* m = s.Material("m");
    m->SetOpacityValue(128);
    ASSERT_TRUE(m->IsTranslucent());
    s.Pair(m);
    LPolygon* quad = s.driver.CreatePolygon(s.object, 2, nullptr);
    quad->maxVertices = 4;
    for (float x : {0.0f, 0.0f, 10.0f, 10.0f})
        quad->AddVertexCoords(x + 40, x == 0.0f ? 0.0f : 10.0f, 0, 0, 0, 0, 0);
    s.object->AddPolygon(quad, 1);
    LMaterial* plain = s.Material("plain");
    quad->SetMaterial(plain);
    s.world.Render(&s.camera);
    EXPECT_EQ(s.renderer.Count("cache"), 0);
    EXPECT_EQ(s.object->GetCaches()->Find(plain), nullptr);
    EXPECT_EQ(s.renderer.CountPolygon(quad), 1);
}

TEST(MaterialCache, RebuildLeavesPolygonsWithoutMaterialOut)
{
    CachedScene s;
    LPolygon* bare = s.driver.CreatePolygon(s.object, 2, nullptr);
    for (float x : {0.0f, 10.0f, 0.0f})
        bare->AddVertexCoords(x, x == 0.0f ? 0.0f : 10.0f, 0, 0, 0, 0, 0);
    s.object->AddPolygon(bare, 1);
    s.object->RebuildMaterialCache();
    EXPECT_EQ(s.object->GetCaches()->count, 0);
    // The polygon goes; the object's caches must not keep it (checked under the sanitizers
    // when the world ends).
    EXPECT_EQ(s.object->RemovePolygon(0), 0);
}

TEST(MaterialCache, PointSharedBetweenTwoCachesNeverNamesAForeignRecord)
{
    CachedScene s;
    LMaterial* m1 = s.Material("m1");
    LMaterial* m2 = s.Material("m2");
    // The second cache numbers the shared point 5, past the first cache's three records.
    const float corners[3][3][3] = {{{0, 0, 0}, {-10, 10, 0}, {-10, 0, 0}},
                                    {{20, 20, 0}, {30, 20, 0}, {30, 30, 0}},
                                    {{10, 10, 0}, {10, 0, 0}, {0, 0, 0}}};
    LPolygon* t[3];
    for (int k = 0; k < 3; ++k) {
        t[k] = s.driver.CreatePolygon(s.object, 2, nullptr);
        for (const float* v : corners[k])
            t[k]->AddVertexCoords(v[0], v[1], v[2], 0, 0, 0, 0);
        s.object->AddPolygon(t[k], 1);
        // The material pointer alone, so that the polygon leaves its cache when it goes.
        t[k]->material = k == 0 ? m1 : m2;
        s.object->GetCaches()->AddPolygon(t[k]->material, t[k]);
    }
    ASSERT_EQ(t[0]->GetVertex(0), t[2]->GetVertex(2));
    LCacheMaterialList* caches = s.object->GetCaches();
    s.world.culling = 0;
    s.world.Render(&s.camera);
    for (uint32_t clip : {1u, 0u, 1u}) {
        SCOPED_TRACE(clip);
        clip ? caches->EnableClipping() : caches->DisableClipping();
        caches->Render(&s.camera, s.object);
        EXPECT_EQ(s.renderer.badIndices, 0);
    }
}
