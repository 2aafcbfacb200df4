// Buffered file output stream.
#include "core/FileOutputStream.h"

#include <algorithm>
#include <cstring>

#include "core/Memory.h"

// Collects written bytes in memory and sends them to a file handle when the buffer is full or
// flushed. While buffering is on, the buffered bytes are taken to belong at the end of the file,
// so size and position are the handle's own plus m_buffered. A seek before the end empties the
// buffer and turns buffering off; a seek to the end or beyond turns it on again. Binding a new
// handle closes the previous one first.
FileOutputStream::~FileOutputStream()
{
    Close();
    FreeMem(&m_buffer);
}

uint32_t FileOutputStream::AttachHandle(FileHandle file, uint32_t bufferSize)
{
    // Close still writes out of the old buffer, so it has to run before the buffer is freed.
    Close();
    FreeMem(&m_buffer);
    m_bufferSize = 0;
    if (bufferSize && AllocMem(bufferSize, &m_buffer))
        m_bufferSize = bufferSize;
    m_handle = file;
    m_ownsHandle = false;
    m_buffered = 0;
    m_buffering = true;
    m_pendingError = StreamOk;
    return StreamOk;
}

uint32_t FileOutputStream::Create(const char* path, uint32_t bufferSize)
{
    Close();
    FileHandle file = CreateFileForWrite(path);
    if (file == kNoFile)
        return StreamCannotOpenWrite;
    AttachHandle(file, bufferSize);
    // AttachHandle marks the handle as not owned, so ownership can only be set after it; the other
    // way round Close would leave the file open.
    m_ownsHandle = true;
    return StreamOk;
}

uint32_t FileOutputStream::Close()
{
    if (m_handle == kNoFile)
        return StreamOk;
    uint32_t status = Flush();
    // CloseFile comes before the status test so that an owned handle is closed even when the flush
    // failed; the flush error is then the one returned.
    if (m_ownsHandle && !CloseFile(m_handle) && status == StreamOk)
        status = StreamWriteError;
    m_handle = kNoFile;
    m_ownsHandle = false;
    m_buffered = 0;
    return status;
}

uint32_t FileOutputStream::WriteBuffered()
{
    uint32_t status = WriteExact(m_handle, m_buffer, m_buffered);
    if (status == StreamOk)
        m_buffered = 0;
    return status;
}

uint32_t FileOutputStream::Write(const void* buffer, uint32_t n)
{
    if (m_handle == kNoFile)
        return StreamWriteError;
    if (!m_buffering || !m_buffer)
        return WriteExact(m_handle, buffer, n);
    const uint8_t* in = static_cast<const uint8_t*>(buffer);
    // With a buffer of 8 bytes, 5 of them used, a write of 12 copies 3 and writes out 8, copies 8
    // and writes out 8, and leaves 1 buffered. Data that fits exactly stays in the buffer. The
    // 64-bit sum cannot wrap for a large n.
    while (uint64_t(m_buffered) + n > m_bufferSize) {
        uint32_t part = m_bufferSize - m_buffered;
        std::memcpy(m_buffer + m_buffered, in, part);
        m_buffered = m_bufferSize;
        in += part;
        n -= part;
        uint32_t status = WriteBuffered();
        if (status != StreamOk)
            return status;
    }
    std::memcpy(m_buffer + m_buffered, in, n);
    m_buffered += n;
    return StreamOk;
}

uint32_t FileOutputStream::Flush()
{
    uint32_t status = StreamOk;
    if (m_handle != kNoFile && m_buffering && m_buffer && m_buffered)
        status = WriteBuffered();
    // An error kept by Seek is given out once, and only when the write above did not fail itself.
    if (status == StreamOk && m_pendingError != StreamOk) {
        status = m_pendingError;
        m_pendingError = StreamOk;
    }
    return status;
}

uint32_t FileOutputStream::GetSize()
{
    if (m_handle == kNoFile)
        return 0;
    return GetOpenFileSize(m_handle) + m_buffered;
}

uint32_t FileOutputStream::Tell()
{
    if (m_handle == kNoFile)
        return 0;
    return TellFile(m_handle) + m_buffered;
}

uint32_t FileOutputStream::Seek(int32_t offset, int origin)
{
    if (m_handle == kNoFile)
        return 0;
    // Origin 0 counts from the start, 2 from the end, and other values from the current position.
    int64_t base = origin == 0 ? 0 : origin == 2 ? int64_t(GetSize()) : int64_t(Tell());
    int64_t target = std::max<int64_t>(base + offset, 0);
    uint32_t size = GetSize();
    if (target >= size) {
        // The buffer needs no writing here, since its bytes follow the end of the file anyway. A
        // target beyond the end stops at the end.
        SeekFileFromEnd(m_handle, 0);
        if (m_buffer)
            m_buffering = true;
        return size;
    }
    // With 80 bytes in the file and 20 buffered, Seek(-10, 2) aims at 90, which exists in the file
    // only once the buffer is written.
    if (m_buffered) {
        // The buffered bytes belong at the end: when they cannot be written the stream stays
        // where it is, and the failure waits for the next Flush or Close.
        uint32_t status = WriteBuffered();
        if (status != StreamOk) {
            m_pendingError = status;
            return Tell();
        }
    }
    m_buffering = false;
    SeekFileFromStart(m_handle, uint32_t(target));
    return uint32_t(target);
}
