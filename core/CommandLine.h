// The command-line splitter and the owned-text holder used by the runner and the Program class.
#pragma once

#include <cstddef>

// With a null buffer: the number of arguments of the command line. With a buffer: copies
// argument index (from 0) into it, terminated (an empty buffer when there is none), and
// returns the number of arguments passed over before it. Blanks and tabs separate; an
// argument that starts with '"' or '\'' runs to the same quote; a tab does not end an unquoted
// argument; other control characters end the line.
int SplitCommandLine(char* buffer, size_t size, const char* commandLine, int index);
// SplitCommandLine in counting mode; a null command line gives 0.
int CountCommandLineArguments(const char* commandLine);

// Frees what the holder held and stores a copy of text (nothing for null); 0 when the copy
// cannot be made (the holder is then empty).
int SetOwnedText(char** holder, const char* text);
