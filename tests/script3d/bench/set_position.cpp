// 1,000,000 script SetPosition calls on an Object of a World against the same loop calling a
// built-in of three arguments (Vector.Set), each a whole script run with a fresh interpreter.
#include "core/BuiltinClassNames.h"
#include "core/CTokenInfos.h"
#include "core/Interpretor.h"
#include "core/Program.h"
#include "tests/script3d/Register3D.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

bool Run(const std::string& source)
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
    }
    return ran;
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
