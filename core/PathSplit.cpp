// Splitting and composing paths by the C runtime's rules.
#include "core/PathSplit.h"

#include "core/PathNames.h"

#include <cstring>

// Cuts a path into four parts and joins such parts again. SplitPath moves its start past each part
// it takes, so the dot is looked for in the final element only: "C:\a.b\c.txt" gives "C:",
// "\a.b\", "c" and ".txt". The separators stay with their parts, so MakePath has none to add when
// it gets them back.
PathParts SplitPath(const char* path)
{
    PathParts parts;
    if (path[0] && path[1] == ':') {
        parts.drive = RefString(path, 2);
        path += 2;
    }
    const char* last = nullptr;
    for (const char* p = path; *p; ++p)
        if (*p == '\\' || *p == '/')
            last = p;
    if (last) {
        parts.folder = RefString(path, uint32_t(last + 1 - path));
        path = last + 1;
    }
    const char* dot = std::strrchr(path, '.');
    if (dot) {
        parts.name = RefString(path, uint32_t(dot - path));
        parts.extension = dot;
    } else {
        // The extension stays empty here, while a name ending in '.' gets the extension ".".
        parts.name = path;
    }
    return parts;
}

RefString MakePath(const char* drive, const char* folder, const char* name, const char* extension)
{
    RefString out;
    if (*drive) {
        out += drive;
        if (drive[std::strlen(drive) - 1] != ':')
            out += ':';
    }
    if (*folder) {
        out += folder;
        char end = folder[std::strlen(folder) - 1];
        if (end != '\\' && end != '/')
            out += '\\';
    }
    out += name;
    if (*extension) {
        if (*extension != '.')
            out += '.';
        out += extension;
    }
    // Leaves room for the terminating 0 in a buffer of kMaxPath bytes.
    if (out.GetLength() >= kMaxPath)
        out = out.Left(int(kMaxPath - 1));
    return out;
}
