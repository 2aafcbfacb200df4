// Scripts that draw and collect points: 100,000 SetPixel calls at scattered places on a
// 640 x 480 Surface shown in a stand-in window, against the same loop calling GetDepth; and
// 200,000 AddPoint calls on one PointArray, against the same loop calling GetNPoints. Each
// iteration is one whole run: a fresh interpreter, compilation, the run and the teardown.
#include "core/BuiltinClassNames.h"
#include "core/CTokenInfos.h"
#include "core/ClassFactory.h"
#include "core/ClassRegistry.h"
#include "core/Interpretor.h"
#include "core/Program.h"
#include "tests/ui/bench/BenchWindow.h"
#include "ui/CIPointArray.h"
#include "ui/CISurface.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

// The window every Surface of these scripts is shown in.
BenchWindow* g_window = nullptr;

void RegisterClasses()
{
    RegisterProgramClass();
    RegisterSurfaceClass();
    RegisterPointArrayClass();
    RegisterClassMaker(CLASS_Surface, [](CInterpretor* in) -> CIBaseClassImpl* {
        auto* surface = new CISurface(in);
        surface->SetWindow(g_window);
        return surface;
    });
}

bool Run(const std::string& source)
{
    CInterpretor interpretor(nullptr);
    interpretor.InitCore("", BuiltinClassNames, kBuiltinClassNameCount);
    CTokenInfos program;
    program.Compile(source.data(), source.size(), SOURCE_Copied | SOURCE_MainCode, "Bench", 1);
    if (interpretor.LoadSources(&program))
        return true;
    char message[256];
    program.FormatLastError(message, sizeof message);
    std::fprintf(stderr, "%s\n", message);
    return false;
}

// Scattered places, each pixel once: a stride prime to 640 x 480 through the pixels,
// computed by the script itself.
std::string PixelScript(const char* member)
{
    return std::string("s = New Surface(640, 480, 32); s.SetPenColor(0xFF8040); p = 0;"
                       "for (i = 0; i < 100000; i++) { p = (p + 97171) % 307200; x = p % 640; y = (p - x) / 640; s.") +
           member + "; }";
}

std::string PointScript(const char* call)
{
    return std::string("a = New PointArray(2); for (i = 0; i < 200000; i++) { a.") + call + "; }";
}

void TimeScript(benchmark::State& state, const std::string& script)
{
    BenchWindow window(640, 480);
    g_window = &window;
    RegisterClasses();
    for (auto _ : state)
        if (!Run(script)) {
            state.SkipWithError("the script failed");
            break;
        }
    g_window = nullptr;
}

void BM_SetPixelScript(benchmark::State& state) { TimeScript(state, PixelScript("SetPixel(x, y)")); }
BENCHMARK(BM_SetPixelScript)->Unit(benchmark::kMillisecond);

void BM_GetDepthScript(benchmark::State& state) { TimeScript(state, PixelScript("GetDepth()")); }
BENCHMARK(BM_GetDepthScript)->Unit(benchmark::kMillisecond);

void BM_AddPointScript(benchmark::State& state) { TimeScript(state, PointScript("AddPoint(i, i)")); }
BENCHMARK(BM_AddPointScript)->Unit(benchmark::kMillisecond);

void BM_GetNPointsScript(benchmark::State& state) { TimeScript(state, PointScript("GetNPoints()")); }
BENCHMARK(BM_GetNPointsScript)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
