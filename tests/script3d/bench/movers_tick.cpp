// One 50 ms tick of 1,000 Objects that each run a timed move and turn, against setting the
// same positions and angles on their engine locations directly.
#include "core/BuiltinClassNames.h"
#include "core/CTokenInfos.h"
#include "core/Interpretor.h"
#include "core/Program.h"
#include "engine3d/L3DObject.h"
#include "engine3d/L3DWorld.h"
#include "script3d/CIWorld.h"
#include "script3d/Clock3D.h"
#include "tests/script3d/Register3D.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// The time in milliseconds that the 3D clock reports. It moves only when a benchmark adds to it,
// so the ticks do not depend on real time.
uint32_t g_now = 1000;

// 1,000 bricks, each moving and turning over 1,000 s, so that no move ends while measured.
const char kScene[] = "s = New Surface(64, 48, 32); w = New World(s);"
                      "For (i = 0; i < 1000; i++) { o = w.CreateBrick(); o.SetPosition(i, 0, 1000, 1000);"
                      "o.SetAngle(1, 2, 3, 1000); }";

// Owns the interpreter and the program through pointers, so that returning a Scene by value leaves
// both at their addresses and the world pointer stays good.
struct Scene {
    std::unique_ptr<CInterpretor> interpretor;
    std::unique_ptr<CTokenInfos> program;
    // Borrowed from the script's World object. It stays null when the script fails or no World is
    // found, which is what callers test.
    L3DWorld* world = nullptr;
};

Scene Load()
{
    Register3DScriptClasses();
    RegisterProgramClass();
    // Set before the script runs, because the script itself starts the timed moves and they should
    // start by this clock.
    SetClock3D([] { return g_now; });
    Scene scene;
    scene.interpretor = std::make_unique<CInterpretor>(nullptr);
    scene.interpretor->InitCore("", BuiltinClassNames, kBuiltinClassNameCount);
    scene.program = std::make_unique<CTokenInfos>();
    // The size less one leaves out the literal's closing zero byte.
    scene.program->Compile(kScene, sizeof kScene - 1, SOURCE_Copied | SOURCE_MainCode, "bench", 1);
    if (!scene.interpretor->LoadSources(scene.program.get())) {
        char message[256];
        scene.program->FormatLastError(message, sizeof message);
        std::fprintf(stderr, "%s\n", message);
        return scene;
    }
    if (CIBaseClassImpl* world = scene.interpretor->FirstObjectOfClass(CLASS_World))
        scene.world = static_cast<CIWorld*>(world)->Engine();
    return scene;
}

void BM_TickTimedMovements(benchmark::State& state)
{
    Scene scene = Load();
    // Fewer entries than bricks would mean that some are not moving, and the tick would be
    // measured with too little work.
    if (!scene.world || scene.interpretor->GetTickEntryCount() < 1000) {
        state.SkipWithError("scene not built");
        return;
    }
    for (auto _ : state) {
        g_now += 50;
        scene.interpretor->TickLists(g_now);
    }
    SetClock3D(nullptr);
}
BENCHMARK(BM_TickTimedMovements)->Unit(benchmark::kMicrosecond);

void BM_SetLocationsDirectly(benchmark::State& state)
{
    Scene scene = Load();
    if (!scene.world) {
        state.SkipWithError("scene not built");
        return;
    }
    // Gathered beforehand, so the measured loop holds the setters and not the lookups.
    std::vector<L3DObject*> objects;
    for (int32_t i = 0; i < scene.world->GetObjectCount(); ++i)
        objects.push_back(scene.world->GetObjectAt(i));
    float t = 0;
    for (auto _ : state) {
        // One 50 ms step as a fraction of the 1,000 s movement: 0.05 / 1000. After two steps t is
        // 0.0001 and object 500 is set to (0.05, 0, 0.1), on its way to (500, 0, 1000).
        t += 0.00005f;
        for (size_t i = 0; i < objects.size(); ++i) {
            objects[i]->SetPosition(float(i) * t, 0, 1000 * t);
            objects[i]->SetAngles(t, 2 * t, 3 * t, 0);
        }
        // Makes the compiler treat memory as read here, so it cannot drop the stores as unused.
        benchmark::ClobberMemory();
    }
    SetClock3D(nullptr);
}
BENCHMARK(BM_SetLocationsDirectly)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
