// Runs each input twice, once through the general way only and once with the name caches and
// the short ways through the evaluator, and stops on any difference in the outcome: the error
// and its line, the error text, and every global's value. The clock starts alike for both runs.
#include "core/BuiltinClassNames.h"
#include "core/CIError.h"
#include "core/CTokenInfos.h"
#include "core/HostPlatform.h"
#include "core/Interpretor.h"
#include "core/Program.h"
#include "tests/core/GlobalsText.h"
#include "tests/core/fuzz/FastClockPlatform.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

struct Outcome {
    int32_t code = 0;
    int32_t line = -1;
    std::string message;
    std::string globals;
};

FastClockPlatform fastClock;

Outcome Run(const uint8_t* data, size_t size, bool shortWays)
{
    fastClock.now = 0;
    CInterpretor interpretor(nullptr);
    interpretor.InitCore("a b", BuiltinClassNames, kBuiltinClassNameCount);
    interpretor.SetStatementBudget(20000);
    interpretor.SetShortWays(shortWays);
    CTokenInfos program;
    program.Compile(reinterpret_cast<const char*>(data), size, SOURCE_Copied | SOURCE_MainCode,
                    "Fuzz://Sources/Main", 1);
    interpretor.LoadSources(&program);
    Outcome outcome;
    if (CIError* error = program.GetError()) {
        outcome.code = error->GetCode();
        outcome.line = error->GetLine();
        char buffer[256];
        error->Format(buffer, 255, true);
        outcome.message = buffer;
    }
    outcome.globals = GlobalsText(interpretor, program);
    return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = [] {
        SetHostPlatform(&fastClock);
        RegisterProgramClass();
        return true;
    }();
    (void)ready;
    Outcome general = Run(data, size, false);
    Outcome quick = Run(data, size, true);
    if (general.code != quick.code || general.line != quick.line ||
        general.message != quick.message || general.globals != quick.globals) {
        std::fprintf(stderr, "general: %d line %d %s\n%s\nshort ways: %d line %d %s\n%s\n",
                     general.code, general.line, general.message.c_str(), general.globals.c_str(),
                     quick.code, quick.line, quick.message.c_str(), quick.globals.c_str());
        std::abort();
    }
    return 0;
}
