// Helpers of the scene readers for names and texts: a bounded copy, and a file opened for a
// reader with the name that a model takes from it.
#pragma once

#include <cstdint>
#include <memory>

class InputStream;

// At most size - 1 characters, the rest of dest zeroed (its last byte too); nothing for a null
// dest or a size below 1.
void CopyTextCut(char* dest, int32_t size, const char* text);
// The file open for reading, or null; name is given, else the file's title put in title.
std::unique_ptr<InputStream> OpenSceneFile(const char* path, const char** name, char (&title)[260]);
