// Whole scripts through the interpreter: one benchmark per script of scripts/ (run beside
// their Lua twins by bench/run).
#include "core/BuiltinClassNames.h"
#include "core/CTokenInfos.h"
#include "core/Interpretor.h"
#include "core/Program.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

const std::string ScriptFolder = std::string(__FILE__).substr(0, std::string(__FILE__).rfind('/')) + "/scripts/";

void RunScriptFile(benchmark::State& state, const std::string& name)
{
    std::ifstream file(ScriptFolder + name + ".src");
    std::stringstream text;
    text << file.rdbuf();
    std::string source = text.str();
    RegisterProgramClass();
    for (auto _ : state) {
        CInterpretor interpretor(nullptr);
        interpretor.InitCore("", BuiltinClassNames, kBuiltinClassNameCount);
        CTokenInfos program;
        program.Compile(source.data(), source.size(), SOURCE_Copied | SOURCE_MainCode, name.c_str(), 1);
        if (!interpretor.LoadSources(&program))
            state.SkipWithError("the script failed");
    }
}

}  // namespace

#define SCRIPT_BENCHMARK(name) \
    BENCHMARK_CAPTURE(RunScriptFile, name, std::string(#name))->Unit(benchmark::kMillisecond)
SCRIPT_BENCHMARK(empty);
SCRIPT_BENCHMARK(fib);
SCRIPT_BENCHMARK(loops);
SCRIPT_BENCHMARK(text);
SCRIPT_BENCHMARK(array);
SCRIPT_BENCHMARK(calls);

BENCHMARK_MAIN();
