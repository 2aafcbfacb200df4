// The running program's path: the module file name of the executable.
#include "core/ContainerLocator.h"

#include <windows.h>

std::string GetModuleFilePath()
{
    char path[MAX_PATH + 1];
    DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    return n > 0 && n < MAX_PATH ? std::string(path, n) : std::string();
}
