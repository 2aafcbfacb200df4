// Test aid: runs a script with the Surface, Vector and 3D classes registered, the software
// render-API driver installed, a desktop of 32 bits per pixel, and the fake platform's clock
// (which the script's waits advance) as the 3D clock.
#pragma once

#include "tests/core/ScriptRun.h"

#include <cstddef>
#include <functional>
#include <string>

// setup runs after the interpreter is initialised, before the program is loaded.
ScriptRun Run3D(const std::string& text, const std::function<void(CInterpretor&)>& setup = {});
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
