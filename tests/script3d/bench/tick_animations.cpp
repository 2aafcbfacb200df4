// Benchmark: one animation tick of 500 Objects playing mesh sequences against setting their
// frames directly.
#include "engine3d/L3DObject.h"
#include "script3d/CIObject.h"
#include "tests/script3d/bench/ScriptBench.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace {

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
        // Every Object is brought up to date first, so that each measured tick is one 20 ms
        // step of all 500 and not the catching up of the time the script took.
        uint32_t now = 0;
        for (const CIObject* o : players)
            now = std::max(now, o->StartTime(1));
        interpretor.TickLists(now);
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
