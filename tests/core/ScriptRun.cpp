// Running whole scripts in tests.
#include "tests/core/ScriptRun.h"

#include "core/BuiltinClassNames.h"
#include "core/CIError.h"
#include "core/Program.h"
#include "tests/core/GlobalsText.h"

namespace {
// Shared by every run that passes no platform, so its clock and log carry on from one script to
// the next.
FakePlatform defaultPlatform;
}

ScriptRun RunScript(const std::string& text, const char* commandLine, IHostPlatform* platform,
                    const std::function<void(CInterpretor&)>& setup, CAppRunner* runner)
{
    SetHostPlatform(platform ? platform : &defaultPlatform);
    RegisterProgramClass();
    ScriptRun run;
    run.interpretor = std::make_unique<CInterpretor>(runner);
    run.interpretor->InitCore(commandLine, BuiltinClassNames, kBuiltinClassNameCount);
    if (setup)
        setup(*run.interpretor);
    // The result owns the program as well as the interpreter, since Global and Globals need both
    // after the run.
    run.program = std::make_unique<CTokenInfos>();
    run.program->Compile(text.data(), text.size(), SOURCE_Copied | SOURCE_MainCode,
                         "Demo://Sources/Main", 1);
    run.result = run.interpretor->LoadSources(run.program.get());
    // The error is read from the program, not from the result of LoadSources; without one, code
    // stays 0, line -1 and both texts empty.
    if (CIError* error = run.program->GetError()) {
        run.code = error->GetCode();
        run.line = error->GetLine();
        char buffer[256];
        error->Format(buffer, 255, true);
        run.message = buffer;
        run.program->GetErrorSourceTitle(buffer, sizeof buffer);
        run.title = buffer;
    }
    return run;
}

std::string ScriptRun::Global(const char* name) const
{
    uint32_t symbol;
    if (!program->GetIdentifiers().Find(name, symbol))
        return "<none>";
    // A known name may still have no variable: after "{ a = 1; } keep = 2;" the symbol of a is
    // found, but its variable died with the block.
    VariableRecord* record = interpretor->FindVariable(symbol);
    if (!record)
        return "<none>";
    return ValueText(record->value);
}

std::string ScriptRun::Globals() const { return GlobalsText(*interpretor, *program); }
