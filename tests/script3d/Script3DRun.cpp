#include <gtest/gtest.h>

#include "tests/script3d/Script3DRun.h"

#include "render/RenderPlatform.h"
#include "script3d/Clock3D.h"
#include "tests/script3d/Register3D.h"

FakePlatform* g_platform = nullptr;

namespace {

const RenderPlatform kDesktop32 = {
    [] { return int32_t(32); },
    [](void (*add)(void*, uint32_t, uint32_t, uint32_t), void* context) { add(context, 640, 480, 32); },
    [] { return g_platform ? g_platform->now : 0u; },
    [](void*, cSurfaceRef&, const char*) {},
};

}  // namespace

ScriptRun Run3D(const std::string& text, const std::function<void(CInterpretor&)>& setup)
{
    Register3DScriptClasses();
    SetRenderPlatform(&kDesktop32);
    // The 3D clock is the platform's, which the waits of the script advance.
    static FakePlatform platform;
    platform = FakePlatform();
    g_platform = &platform;
    SetClock3D([] { return g_platform->now; });
    ScriptRun run = RunScript(text, "", &platform, setup);
    SetClock3D(nullptr);
    return run;
}

std::string Outcome(const ScriptRun& run, const char* global)
{
    return run.code ? "error " + std::to_string(run.code) : run.Global(global);
}

void CheckScripts(const ScriptCase* cases, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        ScriptRun run = Run3D(cases[i].script);
        EXPECT_EQ(Outcome(run), cases[i].expected) << cases[i].script;
    }
}
