// The program's start-up and shutdown, which the runner calls, stood in for by the test.
#include "core/AppRunner.h"

int ModuleStartup() { return 0; }
void ModuleShutdown() {}
