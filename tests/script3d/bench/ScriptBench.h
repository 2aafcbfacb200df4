// Bench aid: a script run to its end with the 3D classes registered, the interpreter then
// handed to the benchmark's measure.
#pragma once

#include "core/BuiltinClassNames.h"
#include "core/CTokenInfos.h"
#include "core/Interpretor.h"
#include "core/Program.h"
#include "tests/script3d/Register3D.h"

#include <cstdio>
#include <string>

// Runs the script; with then, calls it with the interpreter before the interpreter ends.
template <class Then>
inline bool Run(const std::string& source, Then&& then)
{
    Register3DScriptClasses();
    RegisterProgramClass();
    CInterpretor interpretor(nullptr);
    interpretor.InitCore("", BuiltinClassNames, kBuiltinClassNameCount);
    CTokenInfos program;
    program.Compile(source.data(), source.size(), SOURCE_Copied | SOURCE_MainCode, "bench", 1);
    const bool ran = interpretor.LoadSources(&program) != 0;
    if (!ran) {
        char message[256];
        program.FormatLastError(message, sizeof message);
        std::fprintf(stderr, "%s\n", message);
        return false;
    }
    then(interpretor);
    return true;
}
