// The runner's run on Windows and the window-property services.
#include "core/AppRunner.h"

#include "core/RunProgram.h"
#include "core/win32/Win32Platform.h"
#include "core/win32/Desktop.h"

#include <windows.h>

#include <cstdio>
#include <string>

namespace {

ATOM g_windowPropertyAtom = 0;

// The property's name: the atom once the runner made it, else the text (the same atom).
LPCSTR PropertyName()
{
    return g_windowPropertyAtom ? MAKEINTATOM(g_windowPropertyAtom) : "iobj";
}

} // namespace

int CAppRunner::RunApplication()
{
    SetStartupLocale();
    StartMemoryDiagnostics();
    ModuleStartup();
    g_windowPropertyAtom = GlobalAddAtomA("iobj");
    const int exitCode = RunProgram();
    if (g_windowPropertyAtom)
        GlobalDeleteAtom(g_windowPropertyAtom);
    g_windowPropertyAtom = 0;
    ModuleShutdown();
    StopMemoryDiagnostics();
    return exitCode;
}

int CAppRunner::RunProgram()
{
    InstallWin32Platform();
    return RunInterpreter(this, m_commandLine.c_str(), nullptr);
}

void SetWindowProperty(void* window, void* object)
{
    SetPropA(static_cast<HWND>(window), PropertyName(), object);
}

void* GetWindowProperty(void* window)
{
    return GetPropA(static_cast<HWND>(window), PropertyName());
}

void RemoveWindowProperty(void* window)
{
    RemovePropA(static_cast<HWND>(window), PropertyName());
}
