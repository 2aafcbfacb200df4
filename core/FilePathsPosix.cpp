// The file and path operations that portable libraries use, over POSIX calls, for builds
// other than Windows. Temporary files go to $TMPDIR (else /tmp), named with '/'.
#if !defined(_WIN32)
#include "core/FilePaths.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Fits POSIX calls to the return values portable callers expect: nonzero for success in most
// functions, but 0 for success in CopyFileTo. The functions keep no state of their own, though
// relative names depend on the current directory that SetCurrentDir changes for the whole process.
uint32_t GetCurrentDir(uint32_t size, char* buffer)
{
    char path[4096];
    if (!getcwd(path, sizeof path))
        return 0;
    uint32_t length = uint32_t(std::strlen(path));
    // The zero byte counts: "/home" needs 6 bytes, so a size of 5 returns 6 and a size of 6
    // returns 5. A result below size therefore means the path was written.
    if (length + 1 > size)
        return length + 1;
    std::memcpy(buffer, path, length + 1);
    return length;
}

int SetCurrentDir(const char* path) { return ::chdir(path) == 0 ? 1 : 0; }

int MakeDirectory(const char* path) { return ::mkdir(path, 0755) == 0 ? 1 : 0; }

int CreateTempFileName(const char* folder, const char* prefix, char* out, const char* extension,
                       int keep, int start)
{
    if (!folder) {
        folder = std::getenv("TMPDIR");
        if (!folder || !*folder)
            folder = "/tmp";
    }
    char ext[260];
    TempFileExtension(extension, ext, sizeof ext);
    if (!prefix)
        prefix = "";
    int number = start + 1;
    // A start of 4 tries number 5 first. A failed open moves on to the next number whatever its
    // cause, while a name too long for the 260 bytes ends the search at once.
    for (int tries = 0; tries < 200001; ++tries, ++number) {
        char name[260];
        int length = std::snprintf(name, sizeof name, "%s/%s%d.%s", folder, prefix, number, ext);
        if (length < 0 || length >= int(sizeof name))
            return 0;
        // O_EXCL makes the open fail on an existing file, so a number already taken is passed over
        // and its file is left untouched.
        int fd = ::open(name, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0)
            continue;
        ::close(fd);
        std::memcpy(out, name, size_t(length) + 1);
        if (!keep)
            ::unlink(name);
        return number;
    }
    return 0;
}

int IsDirectoryPath(const char* path)
{
    // stat follows symbolic links, so a link to a directory counts as a directory.
    struct stat info;
    return ::stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

int PathExists(const char* path)
{
    struct stat info;
    return ::stat(path, &info) == 0;
}

int DeletePath(const char* path)
{
    return IsDirectoryPath(path) ? ::rmdir(path) == 0 : ::unlink(path) == 0;
}

int CopyFileTo(const char* existingPath, const char* newPath, int failIfExists)
{
    int in = ::open(existingPath, O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return 1;
    // An existing target is emptied unless failIfExists is set, in which case O_EXCL refuses it.
    int flags = O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | (failIfExists ? O_EXCL : 0);
    int out = ::open(newPath, flags, 0644);
    bool ok = out >= 0;
    char block[65536];
    while (ok) {
        ssize_t n = ::read(in, block, sizeof block);
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        // A write shorter than the block just read counts as a failure.
        ok = ::write(out, block, size_t(n)) == n;
    }
    ::close(in);
    // Closing the target can still report a write error, so its result decides the outcome too.
    if (out >= 0 && ::close(out) != 0)
        ok = false;
    return ok ? 0 : 1;
}
#endif
