// 1,000,000 script SetPosition calls on an Object of a World against the same loop calling a
// built-in of three arguments (Vector.Set), each a whole script run with a fresh interpreter.
#include "tests/script3d/bench/ScriptBench.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

bool Run(const std::string& source)
{
    return ::Run(source, [](CInterpretor&) {});
}

const char kSetup[] = "s = New Surface(64, 48, 32); w = New World(s); o = w.CreateBrick(); v = New Vector(); ";

void BM_ScriptSetPosition(benchmark::State& state)
{
    const std::string source = std::string(kSetup) + "For (i = 0; i < 1000000; i++) { o.SetPosition(i, 2, 3); }";
    for (auto _ : state)
        if (!Run(source))
            state.SkipWithError("script failed");
}
BENCHMARK(BM_ScriptSetPosition)->Unit(benchmark::kMillisecond);

void BM_ScriptBuiltinOfThreeArguments(benchmark::State& state)
{
    const std::string source = std::string(kSetup) + "For (i = 0; i < 1000000; i++) { v.Set(i, 2, 3); }";
    for (auto _ : state)
        if (!Run(source))
            state.SkipWithError("script failed");
}
BENCHMARK(BM_ScriptBuiltinOfThreeArguments)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
