// Whole scripts through the interpreter: one benchmark per script of scripts/ (run beside
// their Lua twins by bench/run).
#include "tests/core/bench/RunScriptText.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

const std::string ScriptFolder = BENCH_SCRIPT_FOLDER;

// The source is read before the loop, so disk access is not timed. Each pass hands the whole text
// to RunScriptText again.
void RunScriptFile(benchmark::State& state, const std::string& name)
{
    std::string source = ReadScriptFile(ScriptFolder + name + ".src");
    for (auto _ : state) {
        if (!RunScriptText(source, name.c_str()))
            state.SkipWithError("the script failed");
    }
}

}  // namespace

// Written out instead of BENCHMARK_MAIN because the benchmarks are known only once the folder has
// been listed. They must be registered before RunSpecifiedBenchmarks; a new .src file needs no
// change here.
int main(int argc, char** argv)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(ScriptFolder))
        if (entry.path().extension() == ".src")
            names.push_back(entry.path().stem().string());
    // directory_iterator gives no fixed order; sorting keeps the reports of two runs in step.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names)
        benchmark::RegisterBenchmark(("RunScriptFile/" + name).c_str(), RunScriptFile, name)
            ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
