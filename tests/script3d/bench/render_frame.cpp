// One frame of 50 spheres of 200 triangles each (10,000 polygons) into a 320 x 240 Surface:
// through the Camera (frame-rate history, collisions flushed) against the software renderer's
// own frame of the same scene.
#include "core/BuiltinClassNames.h"
#include "core/ClassRegistry.h"
#include "core/CTokenInfos.h"
#include "core/Interpretor.h"
#include "core/Program.h"
#include "engine3d/LRenderAPICLBK.h"
#include "tests/script3d/Register3D.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

// A scene kept alive for the benchmarks: the interpreter holds the objects after the run.
struct Scene {
    CInterpretor interpretor{nullptr};
    CTokenInfos program;
    CICamera* camera = nullptr;
    Scene()
    {
        Register3DScriptClasses();
        RegisterProgramClass();
        interpretor.InitCore("", BuiltinClassNames, kBuiltinClassNameCount);
        const std::string source =
            "s = New Surface(320, 240, 16); w = New World(s); c = New Camera(w, s);"
            "For (i = 0; i < 50; i++) { o = w.CreateSphere(20, 20, 20, 10, 10); o.SetPosition((i % 10) * 50 - 225, (i / 10) * 50 - 100, 900); }";
        program.Compile(source.data(), source.size(), SOURCE_Copied | SOURCE_MainCode, "bench", 1);
        if (interpretor.LoadSources(&program))
            camera = static_cast<CICamera*>(interpretor.FirstObjectOfClass(CLASS_Camera));
    }
};

Scene& TheScene()
{
    static Scene scene;
    return scene;
}

void BM_CameraRenderFrame(benchmark::State& state)
{
    CICamera* camera = TheScene().camera;
    if (!camera || !camera->GetRenderer()) {
        state.SkipWithError("no scene");
        return;
    }
    for (auto _ : state)
        camera->RenderFrame();
    state.counters["polygons"] = double(camera->Engine()->drawnPolygons);
}
BENCHMARK(BM_CameraRenderFrame)->Unit(benchmark::kMillisecond);

void BM_RendererOwnFrame(benchmark::State& state)
{
    CICamera* camera = TheScene().camera;
    LRenderAPICLBK* renderer = camera ? camera->GetRenderer() : nullptr;
    if (!renderer) {
        state.SkipWithError("no scene");
        return;
    }
    for (auto _ : state)
        renderer->RenderFrame();
}
BENCHMARK(BM_RendererOwnFrame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
