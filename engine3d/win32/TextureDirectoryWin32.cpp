// The texture search's disk side over the Windows file search.
#include <windows.h>

#include "engine3d/TextureDirectory.h"

namespace {

class Win32Directory : public TextureDirectory {
public:
    uint32_t GetCurrent(char* buffer, uint32_t size) override
    {
        // Windows returns the length without the terminator on success, but the size needed with
        // it when the buffer is too small. A path of 7 characters gives 7 for size 8, and 8 for
        // size 7, which becomes 0.
        const DWORD n = GetCurrentDirectoryA(size, buffer);
        return n < size ? n : 0;
    }
    int SetCurrent(const char* path) override { return SetCurrentDirectoryA(path) ? 1 : 0; }
    bool Contains(const char* name) override
    {
        WIN32_FIND_DATAA data;
        HANDLE h = FindFirstFileA(name, &data);
        if (h == INVALID_HANDLE_VALUE)
            return false;
        // Only the match matters, so the search ends at once.
        FindClose(h);
        return true;
    }
    // Appends to out without clearing it; "." and ".." are listed too where Windows reports them.
    void ListDirectories(std::vector<std::string>& out) override
    {
        WIN32_FIND_DATAA data;
        HANDLE h = FindFirstFileA("*", &data);
        if (h == INVALID_HANDLE_VALUE)
            return;
        do {
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                out.push_back(data.cFileName);
        } while (FindNextFileA(h, &data));
        FindClose(h);
    }
};

}  // namespace

TextureDirectory& Win32TextureDirectory()
{
    static Win32Directory directory;
    return directory;
}
