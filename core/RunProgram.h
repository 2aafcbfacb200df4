// One run of the application with the interpreter: open the container, compile, link, run,
// show the error that ended it, and give the process's exit code.
#pragma once

class CAppRunner;

// containerPath null: the application appended to the player's own file. Returns 0 for a
// normal end, the code of the error that ended the program (129 and Windows codes included),
// or 1 when the program could not start or a restart could not reload it.
int RunInterpreter(CAppRunner* runner, const char* commandLine, const char* containerPath);
