// Windows form of a path the build gave in Unix form (the player executables' paths).
#pragma once

#include <string>

inline std::string WindowsPath(std::string path)
{
    if (!path.empty() && path[0] == '/')
        path = "Z:" + path;
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return path;
}
