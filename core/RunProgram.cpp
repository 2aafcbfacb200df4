// Steps 4 to 8 of a run: the interpreter is made, opens the container, loads and runs the
// program, and the error that ended it is shown.
#include "core/RunProgram.h"

#include "core/CIError.h"
#include "core/Interpretor.h"

#include <memory>
#include <new>

int RunInterpreter(CAppRunner* runner, const char* commandLine, const char* containerPath)
{
    auto* interpretor = new (std::nothrow) CInterpretor(runner);
    if (!interpretor)
        return 1;
    int exitCode = 1;
    if (interpretor->Init(commandLine, true, containerPath)) {
        auto program = std::make_unique<CTokenInfos>();
        if (interpretor->LoadSources(program.get())) {
            exitCode = interpretor->GetExitCode();
        } else {
            CIError* error = program->GetError();
            exitCode = error ? error->GetCode() : 1;
            CInterpretor::ShowProgramError(program.get());
        }
    }
    interpretor->Destroy(0);
    return exitCode;
}
