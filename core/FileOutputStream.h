// Buffered output stream over a file handle. A seek before the end writes the buffer out
// and switches to direct writes until a seek back to the end. Close reports the failure of
// the last write and of the close; a failure of a flush that Seek or the destructor had to
// do is kept and reported by the next Flush or Close.
#pragma once

#include "core/FileHandle.h"
#include "core/OutputStream.h"

class FileOutputStream final : public OutputStream {
public:
    FileOutputStream() = default;
    // Flushes and closes an owned handle when Close was not called; a failure there is lost,
    // so writers call Close.
    ~FileOutputStream() override;
    FileOutputStream(const FileOutputStream&) = delete;
    FileOutputStream& operator=(const FileOutputStream&) = delete;

    // Writes to an open handle, not owned, through a buffer of bufferSize bytes (unbuffered
    // when it cannot be had or is 0).
    uint32_t AttachHandle(FileHandle file, uint32_t bufferSize);
    // Creates or truncates the file and owns it; StreamCannotOpenWrite on failure.
    uint32_t Create(const char* path, uint32_t bufferSize);
    // Flushes, closes an owned handle and unbinds; the first failure.
    uint32_t Close();

    uint32_t Write(const void* buffer, uint32_t n) override;
    uint32_t Flush() override;
    uint32_t GetSize() override;
    uint32_t Tell() override;
    uint32_t Seek(int32_t offset, int origin) override;

private:
    uint32_t WriteBuffered();

    FileHandle m_handle = kNoFile;
    bool m_ownsHandle = false;
    uint8_t* m_buffer = nullptr;
    uint32_t m_buffered = 0;
    uint32_t m_bufferSize = 0;
    bool m_buffering = true;
    uint32_t m_pendingError = StreamOk;
};
