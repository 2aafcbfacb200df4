// The disk side of the texture search: the current directory and what a directory holds. The
// Win32 side uses the Windows file search; tests give a fake.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TextureDirectory {
public:
    virtual ~TextureDirectory() = default;
    // The current directory's length, 0 on failure (or when it does not fit).
    virtual uint32_t GetCurrent(char* buffer, uint32_t size) = 0;
    // Nonzero on success.
    virtual int SetCurrent(const char* path) = 0;
    // Whether the current directory holds an entry of exactly this name.
    virtual bool Contains(const char* name) = 0;
    // The names of the current directory's subdirectories.
    virtual void ListDirectories(std::vector<std::string>& out) = 0;
};

// The Windows file search (Windows builds only).
TextureDirectory& Win32TextureDirectory();
