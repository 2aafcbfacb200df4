// File handles over the Win32 kernel file functions.
#include <windows.h>

#include "core/FileHandle.h"
#include "core/StreamStatus.h"

// Opens, reads, writes, positions and closes files through Win32 handles carried as FileHandle
// values. The two static helpers only cast, so a failed open hands back INVALID_HANDLE_VALUE in
// that form. ReadExact and WriteExact turn results into stream status codes, while ReadSome gives
// a byte count or -1. Reads, writes and seeks share the handle's file position.
static HANDLE ToHandle(FileHandle file)
{
    return reinterpret_cast<HANDLE>(file);
}

static FileHandle FromHandle(HANDLE handle)
{
    return reinterpret_cast<FileHandle>(handle);
}

FileHandle OpenExistingFile(const char* path, uint32_t mode)
{
    DWORD access = GENERIC_READ;
    DWORD share = FILE_SHARE_READ;
    // The low two bits choose the access. Writing alone ignores the share flags and keeps the file
    // exclusive.
    if ((mode & 3) == kOpenWrite) {
        access = GENERIC_WRITE;
        share = 0;
    } else {
        if ((mode & 3) == kOpenReadWrite)
            access = GENERIC_READ | GENERIC_WRITE;
        // Refusing to share wins when both kinds of flag are set; with neither, others may still
        // read.
        if (mode & (kShareNone | kShareNoneToo))
            share = 0;
        else if (mode & kShareReadWrite)
            share = FILE_SHARE_READ | FILE_SHARE_WRITE;
    }
    HANDLE h = CreateFileA(path, access, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    return FromHandle(h);
}

FileHandle CreateFileForWrite(const char* path)
{
    // CREATE_ALWAYS empties a file that already exists.
    HANDLE h = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    return FromHandle(h);
}

uint32_t ReadExact(FileHandle file, void* buffer, uint32_t n)
{
    DWORD got = 0;
    if (!ReadFile(ToHandle(file), buffer, n, &got, nullptr))
        return GetLastError() == ERROR_HANDLE_EOF ? StreamEndOfData : StreamReadError;
    // ReadFile succeeds with fewer bytes at the end of a file, so a short count is the usual sign
    // of the end.
    return got == n ? StreamOk : StreamEndOfData;
}

int32_t ReadSome(FileHandle file, void* buffer, uint32_t n)
{
    DWORD got = 0;
    if (!ReadFile(ToHandle(file), buffer, n, &got, nullptr))
        return -1;
    return int32_t(got);
}

uint32_t WriteExact(FileHandle file, const void* buffer, uint32_t n)
{
    DWORD put = 0;
    if (!WriteFile(ToHandle(file), buffer, n, &put, nullptr))
        return GetLastError() == ERROR_DISK_FULL ? StreamDiskFull : StreamWriteError;
    // A write that succeeds but falls short is taken as a full disk.
    return put == n ? StreamOk : StreamDiskFull;
}

uint32_t TellFile(FileHandle file)
{
    return SetFilePointer(ToHandle(file), 0, nullptr, FILE_CURRENT);
}

uint32_t SeekFileFromStart(FileHandle file, uint32_t offset)
{
    // The high word carries offsets of 2 GB and more, which a LONG alone would make negative.
    LONG high = 0;
    DWORD low = SetFilePointer(ToHandle(file), LONG(offset), &high, FILE_BEGIN);
    return low;
}

uint32_t SeekFileFromCurrent(FileHandle file, int32_t offset)
{
    return SetFilePointer(ToHandle(file), offset, nullptr, FILE_CURRENT);
}

uint32_t SeekFileFromEnd(FileHandle file, int32_t offset)
{
    return SetFilePointer(ToHandle(file), offset, nullptr, FILE_END);
}

int CloseFile(FileHandle file)
{
    return CloseHandle(ToHandle(file)) != 0;
}
