// One whole script run as the benchmarks time it: a fresh interpreter, compilation, the run
// and the teardown.
#pragma once

#include "core/BuiltinClassNames.h"
#include "core/CTokenInfos.h"
#include "core/Interpretor.h"
#include "core/Program.h"

#include <fstream>
#include <sstream>
#include <string>

inline std::string ReadScriptFile(const std::string& path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// False when the script failed to compile or ended with an error.
inline bool RunScriptText(const std::string& source, const char* name)
{
    RegisterProgramClass();
    CInterpretor interpretor(nullptr);
    interpretor.InitCore("", BuiltinClassNames, kBuiltinClassNameCount);
    CTokenInfos program;
    program.Compile(source.data(), source.size(), SOURCE_Copied | SOURCE_MainCode, name, 1);
    return interpretor.LoadSources(&program) != 0;
}
