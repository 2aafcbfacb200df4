// Directories, paths and files by name. Paths are byte strings in the system's code page;
// each function first makes the path full, so relative names resolve against the current
// directory at the time of the call. The platform backend (Win32) implements them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/RefString.h"

// Nonzero on success.
int SetCurrentDir(const char* path);
// The length written, or the size needed when the buffer is too small.
uint32_t GetCurrentDir(uint32_t size, char* buffer);
// The full path's length, 0 on failure (out is then left as it was).
uint32_t GetFullPath(const char* path, RefString& out);
// The long or short (8.3) form of every element of a path, a final '\' kept; 1 on success,
// 0 with the empty string when an element does not exist.
int GetLongPathOf(const char* path, RefString& out);
int GetShortPathOf(const char* path, RefString& out);

// Creates a file named folder\prefix<n>.<extension> for n = start + 1, start + 2, ... (folder
// null: the system's temporary folder; extension null: "tmp"), copies its name into out (at
// least 260 bytes), deletes it again unless keep is set, and returns n; 0 after 200001 tries.
// The extension part of a temporary file name: `extension` without a leading dot, cut before
// the first character a file name cannot hold and to `size` - 1 bytes; "tmp" when that leaves
// nothing.
inline void TempFileExtension(const char* extension, char* out, size_t size)
{
    std::strcpy(out, "tmp");
    if (!extension)
        return;
    if (*extension == '.')
        ++extension;
    size_t n = std::strcspn(extension, "\\/:*?<>|\"");
    if (n >= size)
        n = size - 1;
    if (n) {
        std::memcpy(out, extension, n);
        out[n] = '\0';
    }
}

int CreateTempFileName(const char* folder, const char* prefix, char* out, const char* extension,
                       int keep, int start);

// Size of a file; 0 for a directory or a missing file.
uint32_t GetFileSizeByName(const char* path);
int IsDirectoryPath(const char* path);
int PathExists(const char* path);
// A directory (which must be empty) or a file; nonzero on success.
int DeletePath(const char* path);
// Moves existingPath to newPath (new name first); nonzero on success.
int MovePath(const char* newPath, const char* existingPath);
// 0 on success, 1 on failure.
int CopyFileTo(const char* existingPath, const char* newPath, int failIfExists);
int MakeDirectory(const char* path);
// The system's drive type of a root, unchanged.
uint32_t GetDriveKind(const char* root);
// Kilobytes free for the caller; -1 on failure, -2 when the count does not fit in 32 bits.
// clusterKB, when given, receives the cluster size in KB, rounded up.
int32_t GetFreeDiskSpaceKB(const char* path, uint32_t* clusterKB);
