// Splitting a path into drive, folder, name and extension and composing one from them, by the
// rules of the C runtime's _splitpath and _makepath: the drive is a letter and colon, the folder
// runs to the last '\' or '/' included, the extension starts at the last '.' of the final
// element, the name lies between.
#pragma once

#include "core/RefString.h"

struct PathParts {
    RefString drive;
    RefString folder;
    RefString name;
    RefString extension;
};

PathParts SplitPath(const char* path);
// Adds a ':' after a drive without one, a '\' after a folder without a final separator and a
// '.' before an extension without one; empty parts are left out; cut to 259 characters.
RefString MakePath(const char* drive, const char* folder, const char* name, const char* extension);
inline RefString MakePath(const PathParts& parts)
{
    return MakePath(parts.drive.c_str(), parts.folder.c_str(), parts.name.c_str(),
                    parts.extension.c_str());
}
