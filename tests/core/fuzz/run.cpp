// Compiles arbitrary text and runs what compiles, with a statement budget and a clock that
// runs fast, so that loops and waits end: any input must end in a normal end or a script error.
#include "core/BuiltinClassNames.h"
#include "core/CTokenInfos.h"
#include "core/HostPlatform.h"
#include "core/Interpretor.h"
#include "core/Program.h"
#include "tests/core/fuzz/FastClockPlatform.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FastClockPlatform clock;
    static bool ready = [] {
        SetHostPlatform(&clock);
        RegisterProgramClass();
        return true;
    }();
    (void)ready;
    CInterpretor interpretor(nullptr);
    interpretor.InitCore("a b", BuiltinClassNames, kBuiltinClassNameCount);
    interpretor.SetStatementBudget(20000);
    CTokenInfos program;
    program.Compile(reinterpret_cast<const char*>(data), size, SOURCE_Copied | SOURCE_MainCode,
                    "Fuzz://Sources/Main", 1);
    interpretor.LoadSources(&program);
    return 0;
}
