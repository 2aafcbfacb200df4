// The program's start-up hooks, which the Windows platform's object brings in: these tests
// run no application, so there is nothing to start.
#include "core/AppRunner.h"

int ModuleStartup()
{
    return 1;
}

void ModuleShutdown() {}
