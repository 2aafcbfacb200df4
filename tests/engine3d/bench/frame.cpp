// A world's frame and its collisions against plain loops of the same work, in the same run:
// 1000 moving objects of 100 triangles each drawn through a renderer that only counts, against
// the transformation and projection of their vertices alone; and every pair of 1000 moving
// objects swept against each other, against a plain quadratic loop of the same arithmetic.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "CountingWorld.h"
#include "SweepLoop.h"
#include "engine3d/L3DCamera.h"
#include "engine3d/L3DObject.h"
#include "engine3d/L3DPoint.h"
#include "engine3d/L3DWorld.h"
#include "engine3d/LMaterial.h"
#include "engine3d/LPolygon.h"
#include "engine3d/LAPICLBK.h"

namespace {

constexpr int kObjects = 1000;

struct Scene : CountingWorld {
    Scene()
    {
        for (int i = 0; i < kObjects; ++i) {
            // 10 segments and 5 rings: 100 triangles.
            L3DObject* o = L3DObject::CreateSphere(&world, 5, 5, 5, 10, 5);
            world.AddObject(o, 1);
            o->SetPosition(float(i % 40 - 20) * 25.0f, float(i / 40 % 25 - 12) * 25.0f, 1500.0f);
            objects.push_back(o);
        }
        world.Render(&camera);
    }
    std::vector<L3DObject*> objects;
};

Scene& TheScene()
{
    static Scene s;
    return s;
}

void BM_FrameOfMovingObjects(benchmark::State& state)
{
    Scene& s = TheScene();
    for (auto _ : state) {
        for (L3DObject* o : s.objects)
            o->SetPositionChanged(1);
        s.world.Render(&s.camera);
    }
    state.counters["polygons"] = double(s.renderer.polygons) / double(state.iterations() + 1);
}
BENCHMARK(BM_FrameOfMovingObjects)->Unit(benchmark::kMillisecond);

void BM_FrameTransformAndProjectOnly(benchmark::State& state)
{
    Scene& s = TheScene();
    for (auto _ : state) {
        for (L3DObject* o : s.objects) {
            const LBasePoint* pool = o->GetPoints();
            for (int32_t k = 0; k < pool->count; ++k)
                pool->GetPoint(k)->ProjectFromLocal(*o, s.camera);
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FrameTransformAndProjectOnly)->Unit(benchmark::kMillisecond);

// 1000 objects of radius 1 on a grid 10 apart, each moving 1 along x: neighbours never meet.
struct Movers {
    Movers()
    {
        for (int i = 0; i < kObjects; ++i) {
            auto o = std::make_unique<L3DObject>("o", &world);
            o->SetCollisionRadius(1);
            const float x = float(i % 32) * 10.0f, y = float(i / 32) * 10.0f;
            o->previousPosition[0] = x;
            o->previousPosition[1] = y;
            o->previousPosition[2] = 0;
            o->position[0] = x + 1;
            o->position[1] = y;
            o->position[2] = 0;
            objects.push_back(std::move(o));
        }
    }
    L3DWorld world;
    L3DCamera camera;
    std::vector<std::unique_ptr<L3DObject>> objects;
};

void BM_CollideWithEveryPair(benchmark::State& state)
{
    Movers m;
    int contacts = 0;
    for (auto _ : state) {
        for (auto& a : m.objects)
            for (auto& b : m.objects)
                if (a != b)
                    contacts += a->CollideWith(&m.camera, b.get());
        benchmark::DoNotOptimize(contacts);
    }
}
BENCHMARK(BM_CollideWithEveryPair)->Unit(benchmark::kMillisecond);

// The same sweep over float arrays.
void BM_SweepPlainLoop(benchmark::State& state)
{
    Movers m;
    SweepArrays a;
    for (const auto& o : m.objects)
        a.Add(o->previousPosition, o->position, o->GetCollisionRadius());
    int contacts = 0;
    for (auto _ : state) {
        contacts += a.Contacts();
        benchmark::DoNotOptimize(contacts);
    }
}
BENCHMARK(BM_SweepPlainLoop)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
