// One whole script run as the benchmarks time it: a fresh interpreter with every class that
// builds natively, compilation, the run and the teardown.
#pragma once

#include "core/BuiltinClassNames.h"
#include "core/CTokenInfos.h"
#include "core/Interpretor.h"
#include "core/Program.h"
#include "input/CIGameInput.h"
#include "input/CIKeyboard.h"
#include "media/CISound.h"
#include "system/CIBinary.h"
#include "system/CIDisk.h"
#include "system/CIDisplay.h"
#include "system/CIFile.h"
#include "system/CIIni.h"
#include "system/CIMath.h"
#include "system/CIString.h"
#include "system/CISystem.h"
#include "system/CITimer.h"
#include "system/CIVector.h"
#include "ui/CIFont.h"
#include "ui/CISurface.h"

#include <cstdio>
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

// Every built-in class but the Windows-only ones (Window, Process), so that any script that
// opens no window can be timed natively.
inline void RegisterNativeClasses()
{
    RegisterMathClass();
    RegisterDiskClass();
    RegisterKeyboardClass();
    RegisterFileClass();
    RegisterFontClass();
    RegisterStringClass();
    RegisterSurfaceClass();
    RegisterSoundClass();
    RegisterIniClass();
    RegisterTimerClass();
    RegisterGameInputClass();
    RegisterSystemClass();
    RegisterBinaryClass();
    RegisterProgramClass();
    RegisterDisplayClass();
    RegisterVectorClass();
}

// False when the script failed to compile or ended with an error, whose message then goes to
// stderr. With a figure name, the text of that global after the run goes to *figure ("<none>"
// when the script made none or failed: a failed run may have left the global unset, whose
// reading would raise an error of its own).
inline bool RunScriptText(const std::string& source, const char* name, const char* figureName = nullptr,
                          std::string* figure = nullptr)
{
    RegisterNativeClasses();
    CInterpretor interpretor(nullptr);
    interpretor.InitCore("", BuiltinClassNames, kBuiltinClassNameCount);
    CTokenInfos program;
    program.Compile(source.data(), source.size(), SOURCE_Copied | SOURCE_MainCode, name, 1);
    bool ran = interpretor.LoadSources(&program) != 0;
    if (!ran) {
        char message[256];
        program.FormatLastError(message, sizeof message);
        std::fprintf(stderr, "%s: %s\n", name, message);
    }
    if (figure && !ran)
        *figure = "<none>";
    if (figure && ran) {
        uint32_t symbol;
        VariableRecord* record = program.GetIdentifiers().Find(figureName, symbol)
                                     ? interpretor.FindVariable(symbol)
                                     : nullptr;
        *figure = record ? record->value.GetString() : "<none>";
    }
    return ran;
}
