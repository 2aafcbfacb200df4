/*
 * Checks the texture file search against real directories on Windows. A scratch tree is built
 * under the temp directory and removed when the test ends. The search is pointed at its root,
 * given several names, and compared on its result, the path it writes and the current directory it
 * leaves behind. A second round empties the texture directory and starts from the current
 * directory instead.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "../RecordingDriver.h"
#include "engine3d/LBaseTexture.h"
#include "engine3d/TextureDirectory.h"

namespace {

// A scratch tree: root\art\walls\brick.bmp, root\.svn\hidden.bmp, root\top.bmp.
struct ScratchTree {
    ScratchTree()
    {
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        root = std::string(temp) + "texsearch" + std::to_string(GetCurrentProcessId());
        // CreateDirectoryA makes one level at a time, so parents come before children.
        for (const char* d : {"", "\\art", "\\art\\walls", "\\.svn"})
            CreateDirectoryA((root + d).c_str(), nullptr);
        for (const char* f : {"\\art\\walls\\brick.bmp", "\\.svn\\hidden.bmp", "\\top.bmp"})
            CloseHandle(CreateFileA((root + f).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    }
    ~ScratchTree()
    {
        for (const char* f : {"\\art\\walls\\brick.bmp", "\\.svn\\hidden.bmp", "\\top.bmp"})
            DeleteFileA((root + f).c_str());
        // RemoveDirectoryA takes only empty directories, so the files go first and then the
        // deepest directory.
        for (const char* d : {"\\art\\walls", "\\art", "\\.svn", ""})
            RemoveDirectoryA((root + d).c_str());
    }
    std::string root;
};

}  // namespace

TEST(TextureSearchWin32, SearchesTheTreeAndRestoresTheCurrentDirectory)
{
    ScratchTree tree;
    RecordingWorld w;
    LBaseTexture& list = *w.world.textures;
    list.disk = &Win32TextureDirectory();
    list.SetTextureDirectory((tree.root + "\\").c_str());
    char before[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, before);
    struct Case {
        const char* name;
        std::string path;  // empty: not found
    };
    // The directory part of a name does not count: top.bmp is found from a Z: path. hidden.bmp
    // exists, but under .svn, which the search must pass over.
    const Case cases[] = {
        {"brick.bmp", tree.root + "\\art\\walls\\brick.bmp"},
        {"Z:\\somewhere\\else\\top.bmp", tree.root + "\\top.bmp"},
        {"hidden.bmp", ""},
        {"missing.bmp", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        char path[260] = "";
        EXPECT_EQ(list.FindTextureFile(c.name, path), c.path.empty() ? 0 : 1);
        if (!c.path.empty()) {
            EXPECT_STREQ(path, c.path.c_str());
        }
        char after[MAX_PATH];
        GetCurrentDirectoryA(MAX_PATH, after);
        EXPECT_STREQ(after, before);
    }
    // From the current directory when the texture directory is empty.
    list.SetTextureDirectory("");
    SetCurrentDirectoryA((tree.root + "\\art").c_str());
    char path[260] = "";
    EXPECT_EQ(list.FindTextureFile("brick.bmp", path), 1);
    EXPECT_STREQ(path, (tree.root + "\\art\\walls\\brick.bmp").c_str());
    // Windows will not remove a directory that is the current one, so this must come before tree
    // is destroyed.
    SetCurrentDirectoryA(before);
}
