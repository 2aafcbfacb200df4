// The world's static octree, floor queries, dynamic collisions and material caches against plain
// loops of the same work, in the same run: 100 000 static triangles of which the camera sees about
// an eighth, drawn through the tree, against classifying every triangle's sphere (alone, and with
// the drawing of those in view); 1000 floor queries over 50 000 floor triangles through the tree,
// against every triangle's plane point; a frame of 200 colliding dynamic objects against the same
// sweep of every pair; and an unchanged frame of an object wholly in view through its caches,
// against copying its index arrays.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "CountingWorld.h"
#include "FloorCandidate.h"
#include "SweepLoop.h"
#include "engine3d/L3DObject.h"
#include "engine3d/L3DOctreeNode.h"
#include "engine3d/L3DPoint.h"
#include "engine3d/LBase3DCluster.h"
#include "engine3d/LPolygon.h"
#include "engine3d/PolygonSubmission.h"

namespace {

// The counting world with static objects of triangles.
struct StaticWorld : CountingWorld {
    using Triangle = std::array<float, 9>;
    // A static object of the world holding the triangles.
    void StaticObject(const std::vector<Triangle>& triangles)
    {
        auto* o = new L3DObject(("static" + std::to_string(world.GetObjectCount())).c_str(), &world);
        o->GetPoints()->world = &world;
        for (const Triangle& t : triangles) {
            LPolygon* p = driver.CreatePolygon(o, 2, nullptr);
            for (int v = 0; v < 3; ++v)
                p->AddVertexCoords(t[size_t(3 * v)], t[size_t(3 * v + 1)], t[size_t(3 * v + 2)], 0, 0, 0, 0);
            o->AddPolygon(p, 1);
            p->SetMaterial(world.GetDefaultMaterial());
        }
        world.AddObject(o, 1);
        o->SetStatic(0);
    }
    // Every polygon of the tree under the node.
    static void CollectPolygons(const L3DObject* node, std::vector<const LPolygon*>& out)
    {
        for (int32_t i = 0; i < node->GetPolygonCount(0); ++i)
            out.push_back(node->GetPolygon(i));
        node->ForEachChild([&](L3DObject* c) { CollectPolygons(c, out); });
    }
};

// 100 objects of 1000 triangles of side 5 spread through a cube of side 2000 around the camera,
// whose 90-degree view at 4:3 takes about an eighth of it.
struct ScatteredScene : StaticWorld {
    ScatteredScene()
    {
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> at(-1000.0f, 1000.0f);
        for (int o = 0; o < 100; ++o) {
            std::vector<Triangle> t;
            for (int i = 0; i < 1000; ++i) {
                const float x = at(rng), y = at(rng), z = at(rng);
                t.push_back({x, y, z, x + 5, y, z, x, y + 5, z});
            }
            StaticObject(t);
        }
        camera.SetFocus(90);
        world.cluster->Optimize();
        std::vector<const LPolygon*> polygons;
        CollectPolygons(world.cluster->GetRoot(), polygons);
        for (const LPolygon* p : polygons) {
            float c[3] = {0, 0, 0};
            for (int v = 0; v < 3; ++v)
                for (int k = 0; k < 3; ++k)
                    c[k] += p->GetVertex(v)->localPos[k] / 3;
            float r = 0;
            for (int v = 0; v < 3; ++v) {
                const float* q = p->GetVertex(v)->localPos;
                r = std::max(r, std::sqrt((q[0] - c[0]) * (q[0] - c[0]) + (q[1] - c[1]) * (q[1] - c[1]) +
                                          (q[2] - c[2]) * (q[2] - c[2])));
            }
            spheres.push_back({c[0], c[1], c[2], r});
            triangles.push_back(const_cast<LPolygon*>(p));
        }
        world.Render(&camera);
    }
    std::vector<std::array<float, 4>> spheres;
    std::vector<LPolygon*> triangles;  // of the spheres, in the same order
};

ScatteredScene& TheScatteredScene()
{
    static ScatteredScene s;
    return s;
}

void BM_OctreeView(benchmark::State& state)
{
    ScatteredScene& s = TheScatteredScene();
    L3DOctreeNode* root = s.world.cluster->GetRoot();
    s.renderer.polygons = 0;
    for (auto _ : state) {
        s.camera.SetPositionChanged(1);
        root->ProjectAndDrawLit(&s.camera);
    }
    state.counters["drawn"] = double(s.renderer.polygons) / double(state.iterations());
    state.counters["triangles"] = double(s.spheres.size());
}
BENCHMARK(BM_OctreeView)->Unit(benchmark::kMicrosecond);

void BM_ViewPlainLoop(benchmark::State& state)
{
    ScatteredScene& s = TheScatteredScene();
    int64_t inView = 0;
    for (auto _ : state) {
        for (const auto& sphere : s.spheres)
            inView += s.camera.ClassifySphere(sphere.data()) != kSphereOutside;
        benchmark::DoNotOptimize(inView);
    }
    state.counters["inView"] = double(inView) / double(state.iterations());
}
BENCHMARK(BM_ViewPlainLoop)->Unit(benchmark::kMicrosecond);

// The same classification, and the same drawing as the tree's of every triangle in view: its
// vertices projected and the triangle submitted.
void BM_ViewPlainLoopDrawing(benchmark::State& state)
{
    ScatteredScene& s = TheScatteredScene();
    s.renderer.polygons = 0;
    for (auto _ : state) {
        for (size_t i = 0; i < s.spheres.size(); ++i) {
            if (s.camera.ClassifySphere(s.spheres[i].data()) == kSphereOutside)
                continue;
            LPolygon& p = *s.triangles[i];
            for (int v = 0; v < 3; ++v)
                p.GetVertex(v)->Project(s.camera);
            SubmitPolygonForDrawing(p, s.camera);
        }
    }
    state.counters["drawn"] = double(s.renderer.polygons) / double(state.iterations());
}
BENCHMARK(BM_ViewPlainLoopDrawing)->Unit(benchmark::kMicrosecond);

// A terrain of 50 000 triangles facing up over x, z in [-1000, 1000] (200 by 125 quads, one
// object per row), and 1000 query points above and below it. A hilly terrain crosses the
// tree's middle plane y = 0 everywhere, so most triangles straddle it; a flat one lies on it.
struct FloorScene : StaticWorld {
    explicit FloorScene(bool hilly)
    {
        auto height = [hilly](float x, float z) {
            return hilly ? 10.0f * std::sin(x / 100.0f) * std::cos(z / 100.0f) : 0.0f;
        };
        const int across = 200, rows = 125;
        const float dx = 2000.0f / float(across), dz = 2000.0f / float(rows);
        for (int r = 0; r < rows; ++r) {
            std::vector<Triangle> t;
            const float z0 = -1000.0f + float(r) * dz, z1 = z0 + dz;
            for (int c = 0; c < across; ++c) {
                const float x0 = -1000.0f + float(c) * dx, x1 = x0 + dx;
                const float y00 = height(x0, z0), y10 = height(x1, z0), y01 = height(x0, z1), y11 = height(x1, z1);
                t.push_back({x0, y00, z0, x1, y10, z0, x0, y01, z1});
                t.push_back({x1, y10, z0, x1, y11, z1, x0, y01, z1});
            }
            StaticObject(t);
        }
        world.cluster->Optimize();
        CollectPolygons(world.cluster->GetRoot(), polygons);
        std::mt19937 rng(3);
        std::uniform_real_distribution<float> xz(-990.0f, 990.0f), y(-40.0f, 60.0f);
        for (int i = 0; i < 1000; ++i)
            points.push_back({xz(rng), y(rng), xz(rng)});
    }
    // The tree's answer for one point, by every polygon in turn.
    void PlainQuery(const float p[3], float* lower, float* higher) const
    {
        const float q4[4] = {p[0], p[1], p[2], 0.0f};
        *lower = *higher = L3DOctreeNode::kNoDistance;
        for (const LPolygon* polygon : polygons)
            OfferFloorCandidate(*polygon, q4, lower, higher);
        FinishFloorQuery(lower, higher);
    }
    std::vector<const LPolygon*> polygons;
    std::vector<std::array<float, 3>> points;
};

FloorScene& TheFloorScene(bool hilly)
{
    static FloorScene flat(false), hills(true);
    return hilly ? hills : flat;
}

void BM_FloorQueries(benchmark::State& state)
{
    FloorScene& s = TheFloorScene(state.range(0) != 0);
    const L3DOctreeNode* root = s.world.cluster->GetRoot();
    // Every call of the tree truncates to three decimals again, so a floor deep in the tree can
    // come out a few thousandths lower than the plain loop's single truncation.
    auto near = [](float x, float y) { return std::fabs(x - y) <= 0.01f; };
    for (const auto& p : s.points) {
        float a, b, c, d;
        root->QueryDistances(p.data(), &a, &b, 0);
        s.PlainQuery(p.data(), &c, &d);
        if (!near(a, c) || !near(b, d)) {
            state.SkipWithError("the tree and the plain loop disagree");
            return;
        }
    }
    float sum = 0;
    for (auto _ : state) {
        for (const auto& p : s.points) {
            float lower, higher;
            root->QueryDistances(p.data(), &lower, &higher, 0);
            sum += lower;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["triangles"] = double(s.polygons.size());
}
BENCHMARK(BM_FloorQueries)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_FloorPlainLoop(benchmark::State& state)
{
    FloorScene& s = TheFloorScene(state.range(0) != 0);
    float sum = 0;
    for (auto _ : state) {
        for (const auto& p : s.points) {
            float lower, higher;
            s.PlainQuery(p.data(), &lower, &higher);
            sum += lower;
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_FloorPlainLoop)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// 200 dynamic objects of radius 1 on a grid 10 apart, each moving 1 along x: neighbours never
// meet.
constexpr int kMovers = 200;

struct MovingScene : CountingWorld {
    MovingScene()
    {
        for (int i = 0; i < kMovers; ++i) {
            auto* o = new L3DObject("mover", &world);  // owned by the world
            world.AddObject(o, 1);
            o->SetCollisionRadius(1);
            o->SetCollision(1);
            objects.push_back(o);
        }
        Move();
    }
    void Move()
    {
        for (int i = 0; i < kMovers; ++i) {
            L3DObject* o = objects[size_t(i)];
            const float x = float(i % 16) * 10.0f, y = float(i / 16) * 10.0f;
            o->previousPosition[0] = x;
            o->previousPosition[1] = y;
            o->previousPosition[2] = 1000;
            o->position[0] = x + 1;
            o->position[1] = y;
            o->position[2] = 1000;
        }
    }
    std::vector<L3DObject*> objects;
};

void BM_DynamicCollisions(benchmark::State& state)
{
    MovingScene s;
    for (auto _ : state) {
        s.Move();
        s.world.cluster->CollideAndDraw(&s.camera, nullptr);
    }
}
BENCHMARK(BM_DynamicCollisions)->Unit(benchmark::kMicrosecond);

void BM_DynamicCollisionsPlainLoop(benchmark::State& state)
{
    MovingScene s;
    SweepArrays a;
    for (L3DObject* o : s.objects)
        a.Add(o->previousPosition, o->position, o->GetCollisionRadius());
    int contacts = 0;
    for (auto _ : state) {
        contacts += a.Contacts();
        benchmark::DoNotOptimize(contacts);
    }
}
BENCHMARK(BM_DynamicCollisionsPlainLoop)->Unit(benchmark::kMicrosecond);

// A sphere of 2000 triangles wholly in view, drawn through its caches by an accelerated
// driver; the frames change nothing and submit only the object.
struct CachedScene : CountingWorld {
    CachedScene()
    {
        driver.accelerated = 1;
        object = L3DObject::CreateSphere(&world, 50, 50, 50, 40, 25);
        world.AddObject(object, 1);
        object->SetPosition(0, 0, 500);
        world.Render(&camera);
        world.Render(&camera);
    }
    L3DObject* object;
};

void BM_UnchangedCachedFrame(benchmark::State& state)
{
    CachedScene s;
    s.renderer.indices = 0;
    for (auto _ : state)
        s.object->SubmitPolygons(&s.camera);
    state.counters["indices"] = double(s.renderer.indices) / double(state.iterations());
    state.counters["polygons"] = double(s.object->GetPolygonCount(0));
}
BENCHMARK(BM_UnchangedCachedFrame)->Unit(benchmark::kMicrosecond);

void BM_CopyCacheIndices(benchmark::State& state)
{
    CachedScene s;
    std::vector<const LCacheMaterial*> caches;
    for (LDataLinkNode* n = s.object->GetCaches()->head; n; n = n->next)
        caches.push_back(static_cast<const LCacheMaterial*>(n->data));
    std::vector<uint16_t> copy(65536);
    for (auto _ : state) {
        for (const LCacheMaterial* c : caches)
            std::memcpy(copy.data(), c->indices.get(), c->indexCount * sizeof(uint16_t));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CopyCacheIndices)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
