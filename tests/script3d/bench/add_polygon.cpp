// A 10,000-polygon Object built by script AddPolygon calls inside one polygon batch, against
// the same polygons built directly through the scene model after the same script setup; and
// one animation tick of 500 Objects playing mesh-frame sequences, against setting their frames
// directly.
#include "core/BuiltinClassNames.h"
#include "core/ClassRegistry.h"
#include "core/CTokenInfos.h"
#include "core/Interpretor.h"
#include "core/Program.h"
#include "engine3d/L3DObject.h"
#include "engine3d/L3DWorld.h"
#include "engine3d/LPolygon.h"
#include "render/LAPICLBK.h"
#include "script3d/CIObject.h"
#include "tests/script3d/Register3D.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kPolygons = 10000;
const char kSetup[] = "s = New Surface(64, 48, 32); w = New World(s); o = New Object(w); ";

// Runs the script; with then, calls it with the interpreter before the interpreter ends.
template <class Then>
bool Run(const std::string& source, Then&& then)
{
    Register3DScriptClasses();
    RegisterProgramClass();
    CInterpretor interpretor(nullptr);
    interpretor.InitCore("", BuiltinClassNames, kBuiltinClassNameCount);
    CTokenInfos program;
    program.Compile(source.data(), source.size(), SOURCE_Copied | SOURCE_MainCode, "bench", 1);
    const bool ran = interpretor.LoadSources(&program) != 0;
    if (!ran) {
        char message[256];
        program.FormatLastError(message, sizeof message);
        std::fprintf(stderr, "%s\n", message);
        return false;
    }
    then(interpretor);
    return true;
}

void BM_ScriptAddPolygon(benchmark::State& state)
{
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
        const bool ran = Run(source, [](CInterpretor& interpretor) {
            auto* script = static_cast<CILocation*>(interpretor.FirstObjectOfClass(CLASS_Object));
            L3DObject* object = script->EngineObject();
            LAPICLBK* driver = object->world->GetDriver();
            LBasePoint* pool = object->GetPoints();
            for (int i = 0; i < kPolygons; ++i) {
                LPolygon* p = driver->CreatePolygon(object, 0, nullptr);
                p->maxVertices = 4;
                const float x = float(i);
                pool->DisableMerge();
                p->AddVertexCoords(x, 0, 0, 1, 1, 1, 1);
                p->AddVertexCoords(x + 1, 0, 0, 1, 1, 1, 1);
                p->AddVertexCoords(x, 1, 0, 1, 1, 1, 1);
                pool->EnableMerge();
                object->AddPolygon(p, 0);
            }
            object->ComputeVertexNormals(nullptr, nullptr);
            object->UpdateBoundingBox(1);
        });
        if (!ran)
            state.SkipWithError("script failed");
    }
}
BENCHMARK(BM_DirectAddPolygon)->Unit(benchmark::kMillisecond);

const char kPlayers[] = "s = New Surface(64, 48, 32); w = New World(s); For (i = 0; i < 500; i++) { o = New Object(w);"
                        "o.AppendObjectAsMeshFrame(w.CreateBrick()); o.AppendObjectAsMeshFrame(w.CreateBrick());"
                        "o.SetAnimMode(2); o.AddAnimDefinition(\"Run\", 0, 1, -1, 0, 100, 100); o.PlayAnim(\"Run\", 50); }";

// The Objects whose mesh channel plays.
std::vector<CIObject*> Players(CInterpretor& interpretor)
{
    std::vector<CIObject*> players;
    for (CIBaseClassImpl* c = interpretor.FirstObjectOfClass(CLASS_Object); c; c = c->m_liveNext)
        if (static_cast<CIObject*>(c)->IsPlaying(1))
            players.push_back(static_cast<CIObject*>(c));
    return players;
}

void BM_TickMeshSequences(benchmark::State& state)
{
    const bool ran = Run(kPlayers, [&](CInterpretor& interpretor) {
        const std::vector<CIObject*> players = Players(interpretor);
        if (players.size() != 500) {
            state.SkipWithError("not every Object plays");
            return;
        }
        uint32_t now = players.front()->StartTime(1);
        for (auto _ : state) {
            now += 20;
            interpretor.TickLists(now);
        }
    });
    if (!ran)
        state.SkipWithError("script failed");
}
BENCHMARK(BM_TickMeshSequences)->Unit(benchmark::kMicrosecond);

void BM_SetMeshFramesDirectly(benchmark::State& state)
{
    const bool ran = Run(kPlayers, [&](CInterpretor& interpretor) {
        std::vector<LMultiBasePoly*> meshes;
        for (CIObject* o : Players(interpretor))
            meshes.push_back(o->EngineObject());
        for (auto _ : state)
            for (LMultiBasePoly* m : meshes)
                m->SetFrame(1 - m->currentFrame);
    });
    if (!ran)
        state.SkipWithError("script failed");
}
BENCHMARK(BM_SetMeshFramesDirectly)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
