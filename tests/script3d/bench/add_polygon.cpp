// A 10,000-polygon Object built by script AddPolygon calls inside one polygon batch, against
// the same polygons built directly through the scene model after the same script setup.
#include "core/BuiltinClassNames.h"
#include "core/ClassRegistry.h"
#include "core/CTokenInfos.h"
#include "core/Interpretor.h"
#include "core/Program.h"
#include "engine3d/L3DObject.h"
#include "engine3d/L3DWorld.h"
#include "engine3d/LPolygon.h"
#include "engine3d/LAPICLBK.h"
#include "script3d/CIObject.h"
#include "tests/script3d/bench/ScriptBench.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Shared by both benchmarks, so that their times are for the same amount of work.
constexpr int kPolygons = 10000;
// The direct benchmark runs exactly this text and the script benchmark puts it before its loop, so
// both carry the same setup cost.
const char kSetup[] = "s = New Surface(64, 48, 32); w = New World(s); o = New Object(w); ";

void BM_ScriptAddPolygon(benchmark::State& state)
{
    // Triangle i has the corners (i, 0, 0), (i + 1, 0, 0) and (i, 1, 0); the direct version must
    // keep to the same ones. The text is built once, outside the measured loop.
    const std::string source = std::string(kSetup) + "Display.BeginPolygonChange(); For (i = 0; i < " +
                               std::to_string(kPolygons) +
                               "; i++) { o.AddPolygon(i, 0, 0, i + 1, 0, 0, i, 1, 0); } Display.EndPolygonChange();";
    for (auto _ : state)
        if (!Run(source, [](CInterpretor&) {}))
            state.SkipWithError("script failed");
}
BENCHMARK(BM_ScriptAddPolygon)->Unit(benchmark::kMillisecond);

void BM_DirectAddPolygon(benchmark::State& state)
{
    const std::string source = kSetup;
    for (auto _ : state) {
        // The building happens inside the callback because the interpreter, and the Object reached
        // through it, lasts only until Run returns.
        const bool ran = Run(source, [](CInterpretor& interpretor) {
            auto* script = static_cast<CILocation*>(interpretor.FirstObjectOfClass(CLASS_Object));
            L3DObject* object = script->EngineObject();
            LAPICLBK* driver = object->world->GetDriver();
            LBasePoint* pool = object->GetPoints();
            for (int i = 0; i < kPolygons; ++i) {
                LPolygon* p = driver->CreatePolygon(object, 0, nullptr);
                p->maxVertices = 4;
                const float x = float(i);
                // Merging is off only while the three corners go in, although neighbours touch:
                // triangle 0 has a corner at (1, 0, 0), where triangle 1 starts. Each switch-off
                // is paired with a switch-on before the polygon is added.
                pool->DisableMerge();
                p->AddVertexCoords(x, 0, 0, 1, 1, 1, 1);
                p->AddVertexCoords(x + 1, 0, 0, 1, 1, 1, 1);
                p->AddVertexCoords(x, 1, 0, 1, 1, 1, 1);
                pool->EnableMerge();
                object->AddPolygon(p, 0);
            }
            // Normals and bounding box depend on all the polygons, so they are computed once after
            // the loop and not 10,000 times.
            object->ComputeVertexNormals(nullptr, nullptr);
            object->UpdateBoundingBox(1);
        });
        if (!ran)
            state.SkipWithError("script failed");
    }
}
BENCHMARK(BM_DirectAddPolygon)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
