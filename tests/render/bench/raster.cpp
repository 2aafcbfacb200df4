// The software rasteriser on a fixed scene: 640 x 480, depth buffer, 2,000 triangles of about
// 185 pixels each (20 % overdraw), Gouraud lit, textured from a 256 x 256 texture or not.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "engine3d/L3DCamera.h"
#include "engine3d/L3DObject.h"
#include "engine3d/L3DPoint.h"
#include "engine3d/L3DWorld.h"
#include "engine3d/LMaterial.h"
#include "engine3d/LTexture.h"
#include "render/software/LPolygon_Software.h"
#include "render/software/LRenderAPI_Software.h"

namespace {

constexpr int kWidth = 640, kHeight = 480, kTriangles = 2000;

struct Scene {
    explicit Scene(int depth, bool textured)
        : bytes((depth + 1) / 8), target(size_t(kWidth * kHeight * bytes)), texels(size_t(256 * 256 * bytes)),
          renderer(nullptr, nullptr), owner("o", &world), texture(nullptr, "t", nullptr),
          material(nullptr, "m", nullptr, 0xC0C0C0, 0, nullptr)
    {
        std::mt19937 rng(7);
        for (uint8_t& b : texels)
            b = uint8_t(rng());
        texture.ownsPixels = 0;
        texture.pixels = texels.data();
        texture.width = texture.height = 256;
        texture.imagePitch = 256 * bytes;
        texture.bitsPerPixel = uint32_t(depth);
        material.flags = textured ? kMaterialMapped : kMaterialFlat;
        material.textures[0] = textured ? &texture : nullptr;
        owner.flags |= kObjGouraud;
        renderer.depth = uint8_t(depth);
        renderer.width = kWidth;
        renderer.height = kHeight;
        renderer.SetPitch(kWidth * bytes);
        renderer.modeFlags = 16;
        renderer.features = 8;
        // Right triangles with legs of 19 pixels: 180 pixels each, 1.17 times the screen.
        std::uniform_real_distribution<float> x(0, kWidth - 20), y(0, kHeight - 20), w(0.002f, 0.05f), uv(0, 200);
        std::uniform_int_distribution<int> c(0, 255);
        for (int i = 0; i < kTriangles; ++i) {
            auto polygon = std::make_unique<LPolygon_Software>(&owner, 0, nullptr);
            const float x0 = x(rng), y0 = y(rng), depthW = w(rng), u0 = uv(rng), v0 = uv(rng);
            const float corners[3][2] = {{0, 0}, {19, 0}, {0, 19}};
            for (const auto& k : corners) {
                points.push_back(std::make_unique<L3DPoint>());
                L3DPoint& p = *points.back();
                p.screenPos[0] = x0 + k[0];
                p.screenPos[1] = y0 + k[1];
                p.screenPos[3] = depthW;
                for (int ch = 0; ch < 4; ++ch)
                    p.colour[ch] = uint8_t(c(rng));
                polygon->AddPointRef(&p);
            }
            polygon->material = &material;
            for (int v = 0; v < 3; ++v)
                polygon->SetUV(v, u0 + corners[v][0] * 2.5f, v0 + corners[v][1] * 2.5f);
            polygons.push_back(std::move(polygon));
        }
        polygons.front()->ChooseDrawRoutine(DrawGroupOfDepth(depth));
    }
    ~Scene()
    {
        for (auto& p : polygons)
            p->material = nullptr, p->owner = nullptr;
        texture.pixels = nullptr;
    }

    void Frame()
    {
        renderer.PrepareZBuffer();
        LRenderAPI_Software* previous = renderer.BeginDrawing(target.data());
        for (auto& p : polygons)
            material.drawRoutine1(*p, camera);
        renderer.EndDrawing(previous);
    }

    int bytes;
    std::vector<uint8_t> target, texels;
    L3DWorld world;
    LRenderAPI_Software renderer;
    L3DObject owner;
    LTexture texture;
    LMaterial material;
    L3DCamera camera;
    std::vector<std::unique_ptr<L3DPoint>> points;
    std::vector<std::unique_ptr<LPolygon_Software>> polygons;
};

void Run(benchmark::State& state, int depth, bool textured)
{
    Scene scene(depth, textured);
    for (auto _ : state) {
        scene.Frame();
        benchmark::DoNotOptimize(scene.target.data());
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_GouraudTextured32(benchmark::State& s) { Run(s, 32, true); }
void BM_GouraudTextured16(benchmark::State& s) { Run(s, 16, true); }
void BM_Gouraud32(benchmark::State& s) { Run(s, 32, false); }
void BM_Gouraud16(benchmark::State& s) { Run(s, 16, false); }
BENCHMARK(BM_GouraudTextured32)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GouraudTextured16)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Gouraud32)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Gouraud16)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
