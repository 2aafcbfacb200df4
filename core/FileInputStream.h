// Buffered input stream over a file handle, bound to the whole file or to a region of it.
// Small reads come from a 16384-byte buffer; reads of 16384 bytes or more go straight into
// the caller's memory.
#pragma once

#include "core/InputStream.h"

class FileInputStream final : public InputStream {
public:
    static constexpr uint32_t kBufferSize = 16384;

    FileInputStream() = default;
    ~FileInputStream() override;
    FileInputStream(const FileInputStream&) = delete;
    FileInputStream& operator=(const FileInputStream&) = delete;

    // Opens an existing file for reading and owns its handle; StreamCannotOpenRead on failure.
    uint32_t Open(const char* path);
    uint32_t OpenRegion(const char* path, uint32_t start, uint32_t size);
    // Reads from the handle's current position, which becomes position 0, to the file's end.
    // The handle is not owned. kNoFile binds nothing.
    uint32_t Attach(FileHandle file) override;
    // Reads size bytes from start (size 0: unbounded). The handle is not owned.
    uint32_t AttachRegion(FileHandle file, uint32_t start, uint32_t size);
    // Leaves the file pointer at the stream's position.
    FileHandle Detach() override;

    uint32_t ReadBlock(void* buffer, uint32_t n) override;
    uint32_t ReadByte(uint8_t* out) override;
    uint32_t Tell() override { return m_position - m_regionStart; }
    uint32_t GetSize() override { return m_regionSize; }
    uint32_t Seek(int32_t offset, int origin) override;

private:
    uint32_t Bind(FileHandle file, uint32_t start, uint32_t size);
    void Unbind();
    // Bytes the region still holds beyond the buffered ones; 0xFFFFFFFF when unbounded.
    uint32_t Available() const;
    uint32_t ReadChunk(uint8_t* out, uint32_t want, uint32_t* got);

    FileHandle m_handle = kNoFile;
    uint32_t m_position = 0;  // file offset of the next byte delivered
    uint8_t* m_buffer = nullptr;
    uint32_t m_cursor = 0;
    uint32_t m_buffered = 0;
    bool m_ownsHandle = false;
    uint32_t m_regionStart = 0;
    uint32_t m_regionSize = 0;
};
