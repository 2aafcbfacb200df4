// A world's frame and its collisions against plain loops of the same work, in the same run:
// 1000 moving objects of 100 triangles each drawn through a renderer that only counts, against
// the transformation and projection of their vertices alone; and every pair of 1000 moving
// objects swept against each other, against a plain quadratic loop of the same arithmetic.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "engine3d/L3DCamera.h"
#include "engine3d/L3DObject.h"
#include "engine3d/L3DPoint.h"
#include "engine3d/L3DWorld.h"
#include "engine3d/LMaterial.h"
#include "engine3d/LPolygon.h"
#include "render/LAPICLBK.h"

namespace {

constexpr int kObjects = 1000;

class CountingRenderer : public LRenderAPICLBK {
public:
    using LRenderAPICLBK::LRenderAPICLBK;
    int64_t polygons = 0;
};

struct Scene {
    Scene() : renderer(&world, &driver)
    {
        world.driver = &driver;
        camera.SetViewSize(640, 480);
        camera.SetMaxVisibleDistance(4000);
        camera.currentRenderer = &renderer;
        LMaterial* m = world.GetDefaultMaterial();
        m->drawRoutine1 = m->drawRoutine2 = [](LPolygon&, L3DCamera& c) {
            ++static_cast<CountingRenderer*>(c.currentRenderer)->polygons;
        };
        for (int i = 0; i < kObjects; ++i) {
            // 10 segments and 5 rings: 100 triangles.
            L3DObject* o = L3DObject::CreateSphere(&world, 5, 5, 5, 10, 5);
            world.AddObject(o, 1);
            o->SetPosition(float(i % 40 - 20) * 25.0f, float(i / 40 % 25 - 12) * 25.0f, 1500.0f);
            objects.push_back(o);
        }
        world.Render(&camera);
    }
    LAPICLBK driver;
    L3DWorld world;
    CountingRenderer renderer;
    L3DCamera camera;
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

// The same sweep over float arrays: movements, lengths, the overlap tests and the quadratic.
void BM_SweepPlainLoop(benchmark::State& state)
{
    Movers m;
    const size_t n = m.objects.size();
    std::vector<float> from(n * 3), to(n * 3), radius(n);
    for (size_t i = 0; i < n; ++i) {
        for (int k = 0; k < 3; ++k) {
            from[i * 3 + k] = m.objects[i]->previousPosition[k];
            to[i * 3 + k] = m.objects[i]->position[k];
        }
        radius[i] = m.objects[i]->GetCollisionRadius();
    }
    int contacts = 0;
    for (auto _ : state) {
        for (size_t i = 0; i < n; ++i)
            for (size_t j = 0; j < n; ++j) {
                if (i == j)
                    continue;
                const float* pa = &from[i * 3];
                const float* qa = &to[i * 3];
                const float* pb = &from[j * 3];
                const float* qb = &to[j * 3];
                float ma[3], mb[3], d0[3], d1[3];
                for (int k = 0; k < 3; ++k) {
                    ma[k] = qa[k] - pa[k];
                    mb[k] = qb[k] - pb[k];
                    d0[k] = pa[k] - pb[k];
                    d1[k] = qa[k] - qb[k];
                }
                const float La = std::sqrt(ma[0] * ma[0] + ma[1] * ma[1] + ma[2] * ma[2]);
                const float Lb = std::sqrt(mb[0] * mb[0] + mb[1] * mb[1] + mb[2] * mb[2]);
                const float R = radius[i] + radius[j];
                const float D0 = std::sqrt(d0[0] * d0[0] + d0[1] * d0[1] + d0[2] * d0[2]);
                const float D1 = std::sqrt(d1[0] * d1[0] + d1[1] * d1[1] + d1[2] * d1[2]);
                if (D0 < R && D1 > R)
                    continue;
                const float k = La / Lb;
                float e[3];
                for (int c = 0; c < 3; ++c)
                    e[c] = k * ma[c] / La - mb[c] / Lb;
                const float A = e[0] * e[0] + e[1] * e[1] + e[2] * e[2];
                const float B = 2.0f * (e[0] * d0[0] + e[1] * d0[1] + e[2] * d0[2]);
                const float C = D0 * D0 - R * R;
                const float Q = float(int64_t((B * B - 4.0f * A * C) * 1000.0f)) * 0.001f;
                if (A <= 0.001f || Q < 0.0f)
                    continue;
                const float s = (-B - std::sqrt(Q)) / (2.0f * A);
                contacts += s >= 0.0f && s <= Lb;
            }
        benchmark::DoNotOptimize(contacts);
    }
}
BENCHMARK(BM_SweepPlainLoop)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
