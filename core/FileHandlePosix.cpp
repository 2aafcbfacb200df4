// File handles over POSIX descriptors, for builds other than Windows. The handle holds the
// descriptor; sharing modes have no equivalent and are ignored.
#if !defined(_WIN32)
#include "core/FileHandle.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "core/StreamStatus.h"

// Maps the file handle layer onto POSIX calls, with the descriptor number itself serving as the
// handle. Reads and writes loop until the whole request is met, since one system call may transfer
// less than asked, and their outcome becomes a count or a StreamStatus word. The seek and tell
// functions share one lseek wrapper that turns failure into 0xFFFFFFFF.
FileHandle OpenExistingFile(const char* path, uint32_t mode)
{
    int flags = O_RDONLY;
    if ((mode & 3) == kOpenWrite)
        flags = O_WRONLY;
    else if ((mode & 3) == kOpenReadWrite)
        flags = O_RDWR;
    int fd = ::open(path, flags | O_CLOEXEC);
    return fd < 0 ? kNoFile : FileHandle(fd);
}

FileHandle CreateFileForWrite(const char* path)
{
    // An existing file loses its contents here; the permission bits, reduced by the process umask,
    // apply only to a newly created one.
    int fd = ::open(path, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    return fd < 0 ? kNoFile : FileHandle(fd);
}

// Reads until n bytes came, the file ends or a call fails; -1 only when nothing came.
static int32_t ReadFully(FileHandle file, void* buffer, uint32_t n, int* error)
{
    uint8_t* out = static_cast<uint8_t*>(buffer);
    uint32_t done = 0;
    *error = 0;
    while (done < n) {
        ssize_t got = ::read(int(file), out + done, n - done);
        if (got < 0) {
            // A signal interrupted the call before it transferred anything, so the same request is
            // repeated.
            if (errno == EINTR)
                continue;
            *error = errno;
            break;
        }
        if (got == 0)
            break;
        done += uint32_t(got);
    }
    // Bytes already read take precedence over a later error: 100 bytes followed by a failure
    // return 100, which ReadExact reports as StreamEndOfData.
    return (*error && done == 0) ? -1 : int32_t(done);
}

uint32_t ReadExact(FileHandle file, void* buffer, uint32_t n)
{
    int error;
    int32_t got = ReadFully(file, buffer, n, &error);
    if (got < 0)
        return StreamReadError;
    return uint32_t(got) == n ? StreamOk : StreamEndOfData;
}

int32_t ReadSome(FileHandle file, void* buffer, uint32_t n)
{
    int error;
    return ReadFully(file, buffer, n, &error);
}

uint32_t WriteExact(FileHandle file, const void* buffer, uint32_t n)
{
    const uint8_t* in = static_cast<const uint8_t*>(buffer);
    uint32_t done = 0;
    while (done < n) {
        ssize_t put = ::write(int(file), in + done, n - done);
        if (put < 0) {
            if (errno == EINTR)
                continue;
            return errno == ENOSPC ? StreamDiskFull : StreamWriteError;
        }
        // A write that accepts nothing counts as a full disk; repeating it could loop forever.
        if (put == 0)
            return StreamDiskFull;
        done += uint32_t(put);
    }
    return StreamOk;
}

static uint32_t SeekTo(FileHandle file, off_t offset, int whence)
{
    off_t result = ::lseek(int(file), offset, whence);
    return result < 0 ? 0xFFFFFFFFu : uint32_t(result);
}

uint32_t TellFile(FileHandle file)
{
    return SeekTo(file, 0, SEEK_CUR);
}

uint32_t SeekFileFromStart(FileHandle file, uint32_t offset)
{
    return SeekTo(file, off_t(offset), SEEK_SET);
}

uint32_t SeekFileFromCurrent(FileHandle file, int32_t offset)
{
    return SeekTo(file, offset, SEEK_CUR);
}

uint32_t SeekFileFromEnd(FileHandle file, int32_t offset)
{
    return SeekTo(file, offset, SEEK_END);
}

int CloseFile(FileHandle file)
{
    // Inverts the result of close, which is 0 on success.
    return ::close(int(file)) == 0;
}
#endif
