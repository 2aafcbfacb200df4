// Whole scripts through the interpreter: one benchmark per script of scripts/ (run beside
// their Lua twins by bench/run).
#include "tests/core/bench/RunScriptText.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

const std::string ScriptFolder = std::string(__FILE__).substr(0, std::string(__FILE__).rfind('/')) + "/scripts/";

void RunScriptFile(benchmark::State& state, const std::string& name)
{
    std::string source = ReadScriptFile(ScriptFolder + name + ".src");
    for (auto _ : state) {
        if (!RunScriptText(source, name.c_str()))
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
