// The player's entry point: builds the application runner with the command line and runs it.
#include "core/AppRunner.h"
#include "core/BuiltinClassRegistrars.h"
#ifndef PLAYER_2D
#include "render/LAPIRegistry.h"
#endif

#include <windows.h>

#include <commctrl.h>

HINSTANCE g_moduleInstance = nullptr;

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int)
{
    RegisterBuiltinClasses();
#ifndef PLAYER_2D
    LAPIRegistry::Install();
#endif
    CAppRunner runner(commandLine);
    g_moduleInstance = instance;
    InitCommonControls();
    return runner.RunApplication();
}
