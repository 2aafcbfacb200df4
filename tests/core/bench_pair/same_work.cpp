// The same work, timed alike in the native benchmark build and in the win64 build (under Wine),
// for tests/core/bench/run_win64 to compare: every interpreter benchmark script of bench/scripts
// as a whole run (set-up, compilation, run and teardown, as bench_interpreter times it) and the
// software rasteriser's fixed scene at 32 and 16 bits, textured or not (as bench_raster draws
// it). The Windows side runs on the Win32 platform and the start-up locale, as the player does.
// Times are the thread's processor time, which a loaded machine disturbs far less than the wall
// clock: each timing repeats its case until half a second has been spent (Wine counts that
// time in steps of 10 ms). Prints one line per case, its name and the best of REPEATS timings
// of one run of the script or one frame of the scene, in milliseconds.
// Usage: bench_same_work [REPEATS [NAME...]]; names are scripts or scenes (default: all).
#include "core/AppRunner.h"
#include "tests/core/bench/RunScriptText.h"
#include "tests/render/bench/FixedScene.h"
#ifdef _WIN32
#include "core/win32/Win32Platform.h"

#include <windows.h>
#else
#include <sys/resource.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

const std::string ScriptFolder = BENCH_SCRIPT_FOLDER;
constexpr double kTimingMilliseconds = 500;
constexpr double kBatchMilliseconds = 5;

struct Scene {
    const char* name;
    int depth;
    bool textured;
};
constexpr Scene kScenes[] = {
    {"GouraudTextured32", 32, true},
    {"GouraudTextured16", 16, true},
    {"Gouraud32", 32, false},
    {"Gouraud16", 16, false},
};

// Processor time of the calling thread, user and system, in milliseconds, from the same
// accounting on both sides (Wine reads it from the kernel's counts of the thread).
double ThreadMilliseconds()
{
#ifdef _WIN32
    FILETIME created, ended, system, user;
    GetThreadTimes(GetCurrentThread(), &created, &ended, &system, &user);
    const auto ticks = [](const FILETIME& t) { return (uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
    return double(ticks(system) + ticks(user)) / 10000.0;
#else
    rusage use;
    getrusage(RUSAGE_THREAD, &use);
    const auto ms = [](const timeval& t) { return double(t.tv_sec) * 1000.0 + double(t.tv_usec) / 1000.0; };
    return ms(use.ru_utime) + ms(use.ru_stime);
#endif
}

template <class Work>
double BestMilliseconds(int repeats, Work work)
{
    double best = 1e300;
    for (int i = 0; i < repeats; ++i) {
        const double start = ThreadMilliseconds();
        int runs = 0;
        int batch = 1;
        double spent = 0;
        do {
            // Short cases run in batches between readings of the clock, whose cost (a request
            // to the Wine server) would otherwise count as theirs.
            const double batchStart = spent;
            for (int k = 0; k < batch; ++k)
                work();
            runs += batch;
            spent = ThreadMilliseconds() - start;
            if (spent - batchStart < kBatchMilliseconds)
                batch *= 2;
        } while (spent < kTimingMilliseconds);
        best = std::min(best, spent / runs);
    }
    return best;
}

bool Wanted(const std::vector<std::string>& names, const std::string& name)
{
    return names.empty() || std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

int main(int argc, char** argv)
{
    SetStartupLocale();
#ifdef _WIN32
    InstallWin32Platform();
#endif
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const std::vector<std::string> names(argv + std::min(argc, 2), argv + argc);

    std::vector<std::string> scripts;
    for (const auto& entry : std::filesystem::directory_iterator(ScriptFolder))
        if (entry.path().extension() == ".src" && Wanted(names, entry.path().stem().string()))
            scripts.push_back(entry.path().stem().string());
    std::sort(scripts.begin(), scripts.end());
    int status = 0;
    for (const std::string& name : scripts) {
        const std::string source = ReadScriptFile(ScriptFolder + name + ".src");
        bool ran = true;
        const double ms = BestMilliseconds(repeats, [&] { ran &= RunScriptText(source, name.c_str()); });
        if (!ran) {
            std::fprintf(stderr, "%s: the script failed\n", name.c_str());
            status = 1;
        }
        std::printf("%s %.4f\n", name.c_str(), ms);
        std::fflush(stdout);
    }
    for (const Scene& s : kScenes) {
        if (!Wanted(names, s.name))
            continue;
        SoftwareScene scene(s.depth, s.textured);
        scene.Frame();
        std::printf("%s %.4f\n", s.name, BestMilliseconds(repeats, [&] { scene.Frame(); }));
        std::fflush(stdout);
    }
    return status;
}
