// The software rasteriser on a fixed scene: 640 x 480, depth buffer, 2,000 triangles of about
// 185 pixels each (20 % overdraw), Gouraud lit, textured from a 256 x 256 texture or not.
#include <benchmark/benchmark.h>

#include "tests/render/bench/FixedScene.h"

namespace {

void Run(benchmark::State& state, int depth, bool textured)
{
    SoftwareScene scene(depth, textured);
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
