// Compiling a generated program of 100,000 lines: functions, loops, switches, calls, member
// chains, literals and comments, in the proportions of ordinary scripts.
#include <benchmark/benchmark.h>

#include <string>

#include "core/BuiltinClassNames.h"
#include "core/ScriptCompiler.h"

namespace {

// GenerateProgram stops at this count and the lines/s counter multiplies by it, so it should stay
// a multiple of the 20 lines one function takes.
constexpr int Lines = 100000;

// Each pass appends one function whose name and object carry the pass number, so nothing is
// defined twice. 5000 passes of 20 lines make the 100000.
std::string GenerateProgram()
{
    std::string text;
    int lines = 0;
    for (int f = 0; lines < Lines; ++f) {
        std::string n = std::to_string(f);
        text += "// function " + n + "\n"
                "Function Work" + n + "(count, name)\n"
                "{\n"
                "    Var total = 0;\n"
                "    For (i = 0; i < count; i++)\n"
                "    {\n"
                "        If (i % 3 == 0) total += Abs(i - 7) * 2.5;\n"
                "        Else total = total + items[i, 2].Value;\n"
                "    }\n"
                "    While (total > 1000) total = total / 2;\n"
                "    Switch (count)\n"
                "    {\n"
                "        Case 1: name = \"one\"; Break;\n"
                "        Case 0x10: name = 'sixteen'; Break;\n"
                "        Default: name = \"many\" + count;\n"
                "    }\n"
                "    obj" + n + " = New Sprite(win, 10, 20);\n"
                "    obj" + n + ".SetPosition(total, count << 1, FALSE);\n"
                "    Return total;\n"
                "}\n";
        // Must equal the number of line ends in the text above. Adding a line there without
        // raising this makes the program longer than the rate assumes.
        lines += 20;
    }
    return text;
}

// The text and the class registry are made once, before the timed loop. Each pass gets a new
// CTokenInfos, so no pass links a program that is already compiled.
void BM_CompileProgram(benchmark::State& state)
{
    const std::string text = GenerateProgram();
    ScriptCompiler compiler(nullptr);
    compiler.BuildClassRegistry(BuiltinClassNames, kBuiltinClassNameCount);
    for (auto _ : state) {
        CTokenInfos program;
        program.AddSource(text.c_str(), SOURCE_MainCode, "bench", 1);
        compiler.Link(program);
        benchmark::DoNotOptimize(program.GetStream());
    }
    // kIsRate divides the total by the elapsed time: 10 passes in half a second would show
    // 2,000,000 lines/s.
    state.counters["lines/s"] = benchmark::Counter(static_cast<double>(Lines) * state.iterations(),
                                                   benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CompileProgram)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
