/*
 * Runs script text or a packed application on a fake platform and reduces the result to something
 * a test can compare. CheckScripts sends each case through Run3D, then Outcome; RunPacked3D goes
 * through a temporary container file and the whole interpreter instead. Both install process-wide
 * pointers before the run, so runs must not overlap.
 */
#include <gtest/gtest.h>

#include "tests/script3d/Script3DRun.h"

#include "core/InterpretorServices.h"
#include "core/RunProgram.h"
#include "render/RenderPlatform.h"
#include "script3d/Clock3D.h"
#include "surface/filters/ImageFltManager.h"
#include "tests/script3d/Register3D.h"
#include "tests/ui/DecodingBanks.h"
#include "tools/pack/ContainerWriter.h"

#include <cstdio>

FakePlatform* g_platform = nullptr;

namespace {

const RenderPlatform kDesktop32 = {
    [] { return int32_t(32); },
    [](void (*add)(void*, uint32_t, uint32_t, uint32_t), void* context) { add(context, 640, 480, 32); },
    [] { return g_platform ? g_platform->now : 0u; },
    [](void*, cSurfaceRef&, const char*) {},
};

// A lambda turned into a plain function pointer cannot capture, so the depth reaches
// kPackedDesktop through this variable, which RunPacked3D sets before the run.
int32_t g_packedDepth = 32;

const RenderPlatform kPackedDesktop = {
    [] { return g_packedDepth; },
    [](void (*add)(void*, uint32_t, uint32_t, uint32_t), void* context) { add(context, 640, 480, uint32_t(g_packedDepth)); },
    [] { return 0u; },
    [](void*, cSurfaceRef&, const char*) {},
};

}  // namespace

ScriptRun Run3D(const std::string& text, const std::function<void(CInterpretor&)>& setup)
{
    Register3DScriptClasses();
    SetRenderPlatform(&kDesktop32);
    // The 3D clock is the platform's, which the waits of the script advance.
    static FakePlatform platform;
    // The platform is static because g_platform still points at it after the return; assigning a
    // fresh one keeps the previous run's clock and log out of this run.
    platform = FakePlatform();
    g_platform = &platform;
    SetClock3D([] { return g_platform->now; });
    ScriptRun run = RunScript(text, "", &platform, setup);
    SetClock3D(nullptr);
    return run;
}

CImageFltManager& ImageFilterServices::Filters()
{
    static CImageFltManager filters;
    return filters;
}

ImageFilterServices::ImageFilterServices()
{
    if (Filters().GetFilterCount() == 0)
        Filters().CreateFilters(nullptr);
    static const InterpretorServices services = [] {
        InterpretorServices s = {};
        s.createImageFilters = [] { return &Filters(); };
        // Does nothing because the manager is the static one in Filters(), shared by later
        // interpreters.
        s.deleteImageFilters = [](CImageFltManager*) {};
        return s;
    }();
    SetInterpretorServices(&services);
}

ImageFilterServices::~ImageFilterServices() { SetInterpretorServices(nullptr); }

testing::AssertionResult RunPacked3D(const Pack::AppModel& app, const char* file, int32_t desktopDepth)
{
    ImageFilterServices services;
    FakePlatform host;
    SetHostPlatform(&host);
    Register3DScriptClasses();
    SetPaletteFunctions(&kSurfacePalettes);
    g_packedDepth = desktopDepth;
    SetRenderPlatform(&kPackedDesktop);
    const std::string path = testing::TempDir() + file;
    Pack::WriteFileBytes(path, Pack::WriteContainer(app));
    const int code = RunInterpreter(nullptr, "", path.c_str());
    std::remove(path.c_str());
    SetPaletteFunctions(nullptr);
    // host is a local, so the global pointer to it must be cleared before returning.
    SetHostPlatform(nullptr);
    // Exit code 0 alone is not success: a logged message also fails the run, and the last one is
    // reported.
    if (code == 0 && host.log.empty())
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "exit code " << code << (host.log.empty() ? "" : ": " + host.log.back());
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
