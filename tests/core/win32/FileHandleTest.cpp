// Win32 file handles, paths, files by name, temporary names and global memory.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/FileHandle.h"
#include "core/FilePaths.h"
#include "core/Memory.h"
#include "core/StreamStatus.h"
#include "core/win32/Desktop.h"
#include "core/win32/GlobalMemory.h"
#include "tests/core/ScratchFiles.h"

// Opens the file a first time in each mode, then tries a second opening for reading. The second
// one shares everything, so a refusal can only come from what the first allows.
TEST(Win32FileHandle, SharingFollowsTheOpenMode)
{
    const std::string path = WriteScratchFile("shared.bin", {1, 2, 3});
    // Opening for reading must not create a missing file.
    EXPECT_EQ(OpenExistingFile(ScratchPath("missing.bin").c_str(), kOpenRead), kNoFile);
    struct Case {
        uint32_t mode;
        bool othersMayRead;
    };
    // Plain writing keeps readers out even with kShareReadWrite added, while reading and writing
    // together lets them in. Both kShareNone and kShareNoneToo take that permission away.
    const Case cases[] = {
        {kOpenRead, true},
        {kOpenWrite, false},
        {kOpenWrite | kShareReadWrite, false},
        {kOpenReadWrite, true},
        {kOpenRead | kShareNone, false},
        {kOpenReadWrite | kShareNoneToo, false},
        {kOpenRead | kShareReadWrite, true},
    };
    for (const Case& c : cases) {
        FileHandle first = OpenExistingFile(path.c_str(), c.mode);
        ASSERT_NE(first, kNoFile) << "mode " << c.mode;
        FileHandle second = OpenExistingFile(path.c_str(), kOpenRead | kShareReadWrite);
        EXPECT_EQ(second != kNoFile, c.othersMayRead) << "mode " << c.mode;
        // Both handles are closed before the next case; one left open would decide the result of
        // the following openings.
        if (second != kNoFile)
            CloseFile(second);
        CloseFile(first);
    }
}

TEST(Win32FileHandle, ExactReadsAndWritesReportTheirEnd)
{
    // A counted string is a two-byte length, low byte first, then the characters: 5, 0 and "hello"
    // take bytes 0 to 6. The 9 is a single byte left over behind it.
    const std::string path = WriteScratchFile("exact.bin", {5, 0, 'h', 'e', 'l', 'l', 'o', 9});
    FileHandle file = OpenExistingFile(path.c_str(), kOpenRead);
    ASSERT_NE(file, kNoFile);
    EXPECT_EQ(GetOpenFileSize(file), 8u);
    char* text = nullptr;
    ASSERT_EQ(ReadCountedString(file, &text), StreamOk);
    EXPECT_STREQ(text, "hello");
    FreeMem(&text);
    EXPECT_EQ(TellFile(file), 7u);
    uint8_t buffer[4];
    // At position 7 of 8, ReadSome returns the one byte there is, whereas ReadExact treats any
    // shortfall as the end of the data.
    EXPECT_EQ(ReadSome(file, buffer, 4), 1);
    EXPECT_EQ(ReadExact(file, buffer, 1), StreamEndOfData);
    EXPECT_EQ(SeekFileFromEnd(file, -2), 6u);
    EXPECT_EQ(SeekFileFromCurrent(file, -1), 5u);
    // From position 5 only three bytes remain, so a request for four fails.
    EXPECT_EQ(ReadExact(file, buffer, 4), StreamEndOfData);
    // The handle was opened for reading only, so the write is refused and reported as a status.
    EXPECT_EQ(WriteExact(file, "x", 1), StreamWriteError);
    SeekFileFromStart(file, 0);
    EXPECT_EQ(ReadCountedString(file, &text), StreamOk);
    FreeMem(&text);
    // A length beyond the data.
    SeekFileFromStart(file, 2);
    // From position 2 the letters "he" are taken as the length, 0x6568 or 25960, with four bytes
    // left. Clearing text first lets the check below show that a failed read hands out no block.
    text = nullptr;
    EXPECT_EQ(ReadCountedString(file, &text), StreamEndOfData);
    EXPECT_EQ(text, nullptr);
    CloseFile(file);

    // Creating over the existing file of 8 bytes empties it. The size by name is read after
    // closing, when the three bytes are written out.
    FileHandle created = CreateFileForWrite(path.c_str());
    ASSERT_NE(created, kNoFile);
    EXPECT_EQ(GetOpenFileSize(created), 0u);
    EXPECT_EQ(WriteExact(created, "abc", 3), StreamOk);
    CloseFile(created);
    EXPECT_EQ(GetFileSizeByName(path.c_str()), 3u);
}

TEST(Win32FilePaths, FilesByName)
{
    const std::string folder = ScratchPath("byname");
    EXPECT_TRUE(MakeDirectory(folder.c_str()));
    EXPECT_TRUE(IsDirectoryPath(folder.c_str()));
    EXPECT_TRUE(PathExists(folder.c_str()));
    // A folder and a missing file both give size 0, so the size alone does not tell whether a path
    // exists.
    EXPECT_EQ(GetFileSizeByName(folder.c_str()), 0u);
    const std::string file = WriteScratchFile("byname\\a.txt", CountingBytes(77));
    EXPECT_EQ(GetFileSizeByName(file.c_str()), 77u);
    EXPECT_FALSE(IsDirectoryPath(file.c_str()));
    EXPECT_EQ(GetFileSizeByName((folder + "\\missing").c_str()), 0u);
    EXPECT_FALSE(PathExists((folder + "\\missing").c_str()));

    const std::string copy = folder + "\\b.txt";
    // CopyFileTo returns 0 for success. With a last argument of 1 it refuses to replace a file, so
    // the same call fails the second time; a missing source fails even when replacing is allowed.
    EXPECT_EQ(CopyFileTo(file.c_str(), copy.c_str(), 1), 0);
    EXPECT_EQ(CopyFileTo(file.c_str(), copy.c_str(), 1), 1);
    EXPECT_EQ(CopyFileTo((folder + "\\none").c_str(), copy.c_str(), 0), 1);
    const std::string moved = folder + "\\c.txt";
    // The destination comes first here, unlike in CopyFileTo.
    EXPECT_TRUE(MovePath(moved.c_str(), copy.c_str()));
    EXPECT_FALSE(PathExists(copy.c_str()));
    EXPECT_EQ(GetFileSizeByName(moved.c_str()), 77u);

    // DeletePath removes files and folders alike, but a folder only once it is empty; a.txt and
    // c.txt are still inside.
    EXPECT_FALSE(DeletePath(folder.c_str()));  // not empty
    EXPECT_TRUE(DeletePath(moved.c_str()));
    EXPECT_TRUE(DeletePath(file.c_str()));
    EXPECT_TRUE(DeletePath(folder.c_str()));
    EXPECT_FALSE(PathExists(folder.c_str()));
}

TEST(Win32FilePaths, FullAndLongPaths)
{
    const std::string folder = ScratchPath("Long Folder Name");
    ASSERT_TRUE(MakeDirectory(folder.c_str()));
    // The current folder belongs to the whole process. It is put back for the later tests, and
    // because Windows does not delete a folder that is some process's current one.
    char saved[MAX_PATH];
    ASSERT_GT(GetCurrentDir(MAX_PATH, saved), 0u);
    ASSERT_TRUE(SetCurrentDir(folder.c_str()));
    RefString full("kept");
    // The result is the length of the full path: the folder plus the 8 characters of "\rel.txt".
    // The string's earlier text is replaced.
    EXPECT_EQ(GetFullPath("rel.txt", full), folder.size() + 8);
    EXPECT_EQ(full, (folder + "\\rel.txt").c_str());
    SetCurrentDir(saved);

    // Goes from the long form to the short one and back, keeping the trailing backslash. On a
    // volume without short names both forms are the same, and the test still holds.
    RefString shortForm;
    ASSERT_EQ(GetShortPathOf((folder + "\\").c_str(), shortForm), 1);
    EXPECT_EQ(shortForm.GetAt(shortForm.GetLength() - 1), '\\');
    RefString longForm;
    ASSERT_EQ(GetLongPathOf(shortForm.c_str(), longForm), 1);
    EXPECT_EQ(longForm.CompareNoCase((folder + "\\").c_str()), 0) << longForm.c_str();
    // A failure also empties the output, which still held the path from the call before. An empty
    // input gives an empty output too, but counts as success, so only the return value tells them
    // apart.
    EXPECT_EQ(GetLongPathOf((folder + "\\missing").c_str(), longForm), 0);
    EXPECT_TRUE(longForm.IsEmpty());
    EXPECT_EQ(GetLongPathOf("", longForm), 1);
    EXPECT_TRUE(longForm.IsEmpty());
    RefString root;
    EXPECT_EQ(GetLongPathOf("C:\\", root), 1);
    EXPECT_EQ(root, "C:\\");
    DeletePath(folder.c_str());
}

TEST(Win32FilePaths, TemporaryNames)
{
    const std::string folder = ScratchFolder().string();
    char name[MAX_PATH];
    // Returns the number it put into the name, or 0 on failure. The fifth argument says whether to
    // create the file: with 0 only a free name is found, with 1 the file exists afterwards.
    EXPECT_EQ(CreateTempFileName(folder.c_str(), "ab", name, nullptr, 0, 0), 1);
    EXPECT_EQ(std::string(name), folder + "\\ab1.tmp");
    EXPECT_FALSE(PathExists(name));
    EXPECT_EQ(CreateTempFileName(folder.c_str(), "ab", name, ".dat", 1, 0), 1);
    EXPECT_EQ(std::string(name), folder + "\\ab1.dat");
    EXPECT_TRUE(PathExists(name));
    // That name is taken now: the next number is used.
    EXPECT_EQ(CreateTempFileName(folder.c_str(), "ab", name, "dat", 0, 0), 2);
    // The search starts after the last argument, so 6 gives 7. The extension is cut at the colon,
    // which a file name cannot hold, and gets its dot if it has none.
    EXPECT_EQ(CreateTempFileName(folder.c_str(), "ab", name, "x:y", 0, 6), 7);
    EXPECT_EQ(std::string(name), folder + "\\ab7.x");

    // A folder that does not exist gives 0 and leaves the caller's buffer as it was.
    char sentinel[MAX_PATH] = "untouched";
    EXPECT_EQ(CreateTempFileName("Q:\\no\\such\\folder", "ab", sentinel, nullptr, 0, 0) , 0);
    EXPECT_STREQ(sentinel, "untouched");

    // Without a folder the system's temporary one is used. Files of other runs may already hold
    // low numbers there, so only the start of the path is compared.
    int n = CreateTempFileName(nullptr, "coretestab", name, nullptr, 0, 0);
    EXPECT_GE(n, 1);
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    EXPECT_EQ(std::strncmp(name, temp, std::strlen(temp)), 0) << name;
}

TEST(Win32FilePaths, FreeDiskSpace)
{
    EXPECT_EQ(GetFreeDiskSpaceKB("", nullptr), -1);
    int32_t kb = GetFreeDiskSpaceKB(ScratchFolder().string().c_str(), nullptr);
    // The figure depends on the machine, so any positive count or -2 passes; 0 and the -1 given
    // for an empty path do not.
    EXPECT_TRUE(kb > 0 || kb == -2) << kb;
    // Starts at 0, so the check below proves that the call filled it in.
    uint32_t cluster = 0;
    int32_t again = GetFreeDiskSpaceKB("C:\\", &cluster);
    EXPECT_TRUE(again > 0 || again == -2) << again;
    EXPECT_GE(cluster, 1u);
    EXPECT_EQ(GetDriveKind("C:\\"), uint32_t(DRIVE_FIXED));
}

TEST(Win32Memory, GlobalBlocksAreZeroedAndFreed)
{
    void* block = nullptr;
    ASSERT_EQ(GlobalAllocLocked(64, &block), 1);
    ASSERT_NE(block, nullptr);
    const uint8_t zero[64] = {};
    EXPECT_EQ(std::memcmp(block, zero, 64), 0);
    GlobalFreeLocked(&block);
    EXPECT_EQ(block, nullptr);
    // The first call cleared the pointer; freeing again through it must do nothing.
    GlobalFreeLocked(&block);
}

// Starts and stops are counted: after two starts, the first stop must leave PSAPI.DLL loaded.
// GetModuleHandleA adds no reference of its own, so the checks do not keep the library in memory.
// A stop beyond the last start still returns 1.
TEST(Win32Desktop, RectangleAndCountedDiagnostics)
{
    Rect desktop;
    GetDesktopRect(&desktop);
    EXPECT_GT(desktop.Width(), 0);
    EXPECT_GT(desktop.Height(), 0);
    EXPECT_EQ(StartMemoryDiagnostics(), 1);
    EXPECT_EQ(StartMemoryDiagnostics(), 1);
    EXPECT_NE(GetModuleHandleA("PSAPI.DLL"), nullptr);
    EXPECT_EQ(StopMemoryDiagnostics(), 1);
    EXPECT_NE(GetModuleHandleA("PSAPI.DLL"), nullptr);
    EXPECT_EQ(StopMemoryDiagnostics(), 1);
    EXPECT_EQ(StopMemoryDiagnostics(), 1);
}
