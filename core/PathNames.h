// Path-name helpers on byte strings in the system's code page, with '\' as separator.
// Buffers are the caller's; those written hold at least MAX_PATH (260) bytes unless said.
#pragma once

#include <cstdint>

#include "core/RefString.h"

inline constexpr uint32_t kMaxPath = 260;

// The part after the last '\' or '/': its length + 1; 0 with an empty name when the path
// has no separator.
int GetFileNameFromPath(const char* path, char* out);
// The same name (the whole path without a separator) less an extension of three characters;
// the name's length + 1, or the path's length when it has no separator.
int GetFileTitleFromPath(const char* path, char* out);

// flag receives 0, then: 1 for an empty path, a bare drive ("C:") or "\"; 1 with the flag 1
// for a path ending in ':' or '\'; otherwise 0.
int IsPathRoot(const char* path, int* flag);
// Gives a path in a buffer of capacity bytes the extension ('.' added when it has none):
// replaces what follows the path's last '.' that has no '\' after it, else appends. A result
// that would not fit leaves the buffer as it was.
void AppendExtension(char* path, uint32_t capacity, const char* extension);
// The same on a string, through a split into drive, folder, name and extension; nothing for
// an empty path.
void ReplaceExtension(RefString& path, const char* extension);
// Appends '\' to a non-empty path not ending in one (a full buffer is left as it is).
void EnsureTrailingBackslash(char* path, uint32_t capacity);
// Removes a final '\' from a path of more than 3 characters, so a drive root keeps it.
void StripTrailingBackslash(char* path);
