// Test aid: runs a script with the Surface, Vector and 3D classes registered, the software
// render-API driver installed, a desktop of 32 bits per pixel, and the fake platform's clock
// (which the script's waits advance) as the 3D clock; runs packed applications the same way on
// a desktop of a chosen depth.
#pragma once

#include "tests/core/ScriptRun.h"
#include "tools/pack/AppModel.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <string>

// setup runs after the interpreter is initialised, before the program is loaded.
ScriptRun Run3D(const std::string& text, const std::function<void(CInterpretor&)>& setup = {});

class CImageFltManager;

// While it lives, every interpreter takes the image filters (made once) from its services.
class ImageFilterServices {
public:
    ImageFilterServices();
    ~ImageFilterServices();
    ImageFilterServices(const ImageFilterServices&) = delete;
    ImageFilterServices& operator=(const ImageFilterServices&) = delete;
    static CImageFltManager& Filters();
};

// Packs the application into the test folder's file and runs it with the image filters, the
// surface library's palettes, a fake platform and the 3D classes in place, on a desktop of that
// depth; a failure gives the exit code and the last error box.
testing::AssertionResult RunPacked3D(const Pack::AppModel& app, const char* file, int32_t desktopDepth);

// The global as text, or "error N" when the run ended with error N.
std::string Outcome(const ScriptRun& run, const char* global = "x");

// A script and the outcome of its global x.
struct ScriptCase {
    const char* script;
    const char* expected;
};
void CheckScripts(const ScriptCase* cases, size_t count);
template <size_t N>
void CheckScripts(const ScriptCase (&cases)[N])
{
    CheckScripts(cases, N);
}
