// The running program's path on hosts with /proc (the Windows build has its own).
#if !defined(_WIN32)
#include "core/ContainerLocator.h"

#include <climits>
#include <unistd.h>

std::string GetModuleFilePath()
{
    char path[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string();
}
#endif
