// Directories, paths and files by name over the Win32 kernel functions.
#include <windows.h>

#include <cstring>

#include "core/FilePaths.h"
#include "core/PathNames.h"
#include "core/StringArray.h"

// Wraps the Win32 calls on directories, paths and drives. Many functions here first pass their
// names through GetFullPath, which makes them absolute against the current directory, so
// SetCurrentDir changes what relative names mean in later calls. FindEntry adds a directory
// lookup, from which size, kind and existence are read. CopyFileTo returns 0 for success, unlike
// DeletePath, MovePath and MakeDirectory, which return 1.
int SetCurrentDir(const char* path)
{
    return SetCurrentDirectoryA(path) != 0;
}

uint32_t GetCurrentDir(uint32_t size, char* buffer)
{
    return GetCurrentDirectoryA(size, buffer);
}

uint32_t GetFullPath(const char* path, RefString& out)
{
    // The first call returns the size with the terminating null, the second the length without it:
    // 5 and then 4 for "C:\a".
    DWORD needed = GetFullPathNameA(path, 0, nullptr, nullptr);
    if (needed == 0)
        return 0;
    RefString full;
    char* buffer = full.GetBuffer(needed);
    if (!buffer)
        return 0;
    DWORD length = GetFullPathNameA(path, needed + 1, buffer, nullptr);
    // A length above the size asked for means that the path has grown since the first call. On
    // failure out is left untouched.
    if (length == 0 || length > needed)
        return 0;
    full.ReleaseBuffer(int(length));
    out = full;
    return length;
}

// Looks up every element of the path from its end towards its root; form 1 long names,
// form 0 short names.
static int ConvertPathForm(const char* path, RefString& out, int form)
{
    RefString full;
    // A path that cannot be made absolute gives an empty result and still returns 1; an element
    // missing on disk returns 0.
    if (!GetFullPath(path, full) || full.IsEmpty()) {
        out.Empty();
        return 1;
    }
    RefString work = full;
    // FindFirstFileA finds nothing for a name ending in a backslash, so it is taken off here and
    // put back at the end.
    bool trailing = work.GetAt(work.GetLength() - 1) == '\\';
    if (trailing)
        work = work.Left(int(work.GetLength()) - 1);

    StringArray elements;
    for (;;) {
        int flag;
        if (work.IsEmpty() || !IsPathRoot(work.c_str(), &flag)) {
            WIN32_FIND_DATAA found;
            HANDLE search = FindFirstFileA(work.c_str(), &found);
            if (search == INVALID_HANDLE_VALUE) {
                out.Empty();
                return 0;
            }
            FindClose(search);
            // The alternate name is empty when the entry has no separate short name, and the
            // normal name serves instead.
            const char* name = form == 0 && found.cAlternateFileName[0] ? found.cAlternateFileName
                                                                        : found.cFileName;
            int32_t n = elements.GetCount();
            if (elements.SetSize(n + 1) < 0 || !elements.GetAt(n)) {
                out.Empty();
                return 0;
            }
            *elements.GetAt(n) = name;
            int cut = work.ReverseFind('\\');
            work = cut < 0 ? RefString() : work.Left(cut);
        }
        if (IsPathRoot(work.c_str(), &flag)) {
            if (flag) {
                out.Empty();
                return 0;
            }
            int32_t n = elements.GetCount();
            if (elements.SetSize(n + 1) < 0 || !elements.GetAt(n)) {
                out.Empty();
                return 0;
            }
            *elements.GetAt(n) = work;
            break;
        }
    }
    RefString result;
    // The elements were gathered from the end, so they are joined backwards: File.txt, Dir, C:
    // become C:\Dir\File.txt.
    for (int32_t i = elements.GetCount(); i-- > 0;) {
        result += *elements.GetAt(i);
        if (i > 0)
            result += '\\';
    }
    if (trailing)
        result += '\\';
    out = result;
    return 1;
}

int GetLongPathOf(const char* path, RefString& out)
{
    return ConvertPathForm(path, out, 1);
}

int GetShortPathOf(const char* path, RefString& out)
{
    return ConvertPathForm(path, out, 0);
}

// Returns the number used in the name, or 0 on failure. The out buffer must have room for MAX_PATH
// characters.
int CreateTempFileName(const char* folder, const char* prefix, char* out, const char* extension,
                       int keep, int start)
{
    char tempFolder[MAX_PATH + 1] = {};
    if (!folder) {
        DWORD n = GetTempPathA(MAX_PATH, tempFolder);
        if (n == 0 || n >= MAX_PATH)
            return 0;
        // The name format adds the separator.
        size_t length = std::strlen(tempFolder);
        if (length && tempFolder[length - 1] == '\\')
            tempFolder[length - 1] = '\0';
        folder = tempFolder;
    }
    char ext[MAX_PATH];
    TempFileExtension(extension, ext, sizeof ext);
    if (!prefix)
        prefix = "";
    int number = start + 1;
    for (int tries = 0; tries < 200001; ++tries, ++number) {
        char name[MAX_PATH];
        int length = snprintf(name, sizeof name, "%s\\%s%d.%s", folder, prefix, number, ext);
        if (length < 0 || length >= int(sizeof name))
            return 0;
        // CREATE_NEW fails when the name exists, so testing and taking it are one step. Any
        // failure moves on to the next number, up to 200001 tries.
        HANDLE h = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE)
            continue;
        CloseHandle(h);
        std::memcpy(out, name, size_t(length) + 1);
        // Without keep only the name is handed out, and no file holds it any longer.
        if (!keep)
            DeleteFileA(name);
        return number;
    }
    return 0;
}

// The directory entry of a full path; false when there is none.
static bool FindEntry(const char* path, WIN32_FIND_DATAA& found)
{
    RefString full;
    if (!GetFullPath(path, full))
        return false;
    HANDLE search = FindFirstFileA(full.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return false;
    FindClose(search);
    return true;
}

uint32_t GetFileSizeByName(const char* path)
{
    WIN32_FIND_DATAA found;
    if (!FindEntry(path, found) || (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return 0;
    // Only the low 32 bits are returned, so a file of 4 GB and 10 bytes gives 10; 0 also stands
    // for a missing file or a directory.
    return found.nFileSizeLow;
}

int IsDirectoryPath(const char* path)
{
    WIN32_FIND_DATAA found;
    return FindEntry(path, found) && (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

int PathExists(const char* path)
{
    WIN32_FIND_DATAA found;
    return FindEntry(path, found);
}

int DeletePath(const char* path)
{
    RefString full;
    if (!GetFullPath(path, full))
        return 0;
    // RemoveDirectoryA removes only an empty directory.
    if (IsDirectoryPath(full.c_str()))
        return RemoveDirectoryA(full.c_str()) != 0;
    return DeleteFileA(full.c_str()) != 0;
}

int MovePath(const char* newPath, const char* existingPath)
{
    RefString from, to;
    if (!GetFullPath(existingPath, from) || !GetFullPath(newPath, to))
        return 0;
    return MoveFileA(from.c_str(), to.c_str()) != 0;
}

int CopyFileTo(const char* existingPath, const char* newPath, int failIfExists)
{
    RefString from, to;
    if (!GetFullPath(existingPath, from) || !GetFullPath(newPath, to))
        return 1;
    return CopyFileA(from.c_str(), to.c_str(), failIfExists) ? 0 : 1;
}

int MakeDirectory(const char* path)
{
    RefString full;
    if (!GetFullPath(path, full))
        return 0;
    return CreateDirectoryA(full.c_str(), nullptr) != 0;
}

uint32_t GetDriveKind(const char* root)
{
    return GetDriveTypeA(root);
}

// Returns the free space in KB, -1 on failure, or -2 when the first query reports 2 TB or more.
int32_t GetFreeDiskSpaceKB(const char* path, uint32_t* clusterKB)
{
    RefString full;
    if (!GetFullPath(path, full) || full.IsEmpty())
        return -1;
    if (clusterKB)
        *clusterKB = 1;
    char buffer[MAX_PATH + 2];
    if (full.GetLength() >= MAX_PATH)
        return -1;
    std::memcpy(buffer, full.c_str(), full.GetLength() + 1);
    bool unc = buffer[0] == '\\' && buffer[1] == '\\';

    int32_t result = -1;
    bool found = false;
    char exPath[MAX_PATH + 2];
    std::memcpy(exPath, buffer, sizeof exPath);
    // GetDiskFreeSpaceExA requires a share name to end in a backslash.
    if (unc)
        EnsureTrailingBackslash(exPath, sizeof exPath);
    else
        StripTrailingBackslash(exPath);
    ULARGE_INTEGER available, total, free;
    // HighPart counts units of 4 GB, which is 1 << 22 KB: HighPart 1 and LowPart 2048 give 4194306
    // KB.
    if (GetDiskFreeSpaceExA(exPath, &available, &total, &free)) {
        found = true;
        // From 2 TB on the count would read as negative.
        if (available.HighPart >= 512)
            result = -2;
        else
            result = int32_t((available.HighPart << 22) | (available.LowPart >> 10));
        if (!clusterKB)
            return result;
    }

    // GetDiskFreeSpaceA wants a root, so a drive path is cut down to the form "C:\".
    if (!unc && buffer[1] == ':') {
        buffer[2] = '\\';
        buffer[3] = '\0';
    }
    DWORD sectorsPerCluster, bytesPerSector, freeClusters, totalClusters;
    if (GetDiskFreeSpaceA(buffer, &sectorsPerCluster, &bytesPerSector, &freeClusters,
                          &totalClusters)) {
        uint32_t cluster = sectorsPerCluster * bytesPerSector;
        // Shifting in two steps puts off overflow and still counts 512-byte clusters: with
        // 4096-byte clusters and 1000 free, 16 * 1000 >> 2 gives 4000 KB.
        if (!found)
            result = int32_t(((cluster >> 8) * freeClusters) >> 2);
        // Rounded up, so that 512-byte clusters report 1 KB and not 0.
        if (clusterKB)
            *clusterKB = (cluster + 1023) / 1024;
    }
    return result;
}
