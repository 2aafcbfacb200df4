// Buffered file input stream.
#include "core/FileInputStream.h"

#include <algorithm>
#include <cstring>

#include "core/Memory.h"

// Delivers bytes from a file or a region of it, through a buffer that is allocated on first
// binding and kept until destruction. The opening and attaching calls lead to Bind, which
// positions the file and empties the buffer; reads then drain the buffer before calling ReadChunk,
// which stops at the region's end. While bytes are buffered, the system's file pointer stands
// ahead of m_position by m_buffered, so seeking and detaching have to reconcile the two.
FileInputStream::~FileInputStream()
{
    Unbind();
    FreeMem(&m_buffer);
}

void FileInputStream::Unbind()
{
    // A handle that was merely attached stays open for its owner.
    if (m_handle != kNoFile && m_ownsHandle)
        CloseFile(m_handle);
    m_handle = kNoFile;
    m_ownsHandle = false;
    m_cursor = 0;
    m_buffered = 0;
}

uint32_t FileInputStream::Open(const char* path)
{
    FileHandle file = OpenExistingFile(path, kOpenRead);
    if (file == kNoFile)
        return StreamCannotOpenRead;
    uint32_t status = Attach(file);
    if (status != StreamOk) {
        // Bind can fail only before it stores the handle, so the stream does not refer to the file
        // closed here.
        CloseFile(file);
        return status;
    }
    // Ownership is set after attaching because Bind clears it when it takes a new handle.
    m_ownsHandle = true;
    return StreamOk;
}

uint32_t FileInputStream::OpenRegion(const char* path, uint32_t start, uint32_t size)
{
    FileHandle file = OpenExistingFile(path, kOpenRead);
    if (file == kNoFile)
        return StreamCannotOpenRead;
    uint32_t status = AttachRegion(file, start, size);
    if (status != StreamOk) {
        CloseFile(file);
        return status;
    }
    m_ownsHandle = true;
    return StreamOk;
}

uint32_t FileInputStream::Bind(FileHandle file, uint32_t start, uint32_t size)
{
    // Allocating first means that a failure leaves the previous binding in place, and that a bound
    // stream has a buffer.
    if (!m_buffer && !AllocMem(kBufferSize, &m_buffer))
        return StreamOutOfMemory;
    // A handle this stream owned would otherwise be lost; rebinding the same one keeps it.
    if (file != m_handle) {
        Unbind();
        m_handle = file;
    }
    m_cursor = 0;
    m_buffered = 0;
    m_regionStart = start;
    m_regionSize = size;
    m_position = SeekFileFromStart(file, start);
    return StreamOk;
}

uint32_t FileInputStream::Attach(FileHandle file)
{
    m_regionStart = 0;
    m_regionSize = 0;
    if (file == kNoFile)
        return StreamOk;
    uint32_t start = TellFile(file);
    uint32_t size = GetOpenFileSize(file);
    // A 1000-byte file standing at 200 gives a region of 800 bytes. At the end of the file the
    // size is 0, which lifts the region limit, and reads then stop at the file's own end.
    return Bind(file, start, size > start ? size - start : 0);
}

uint32_t FileInputStream::AttachRegion(FileHandle file, uint32_t start, uint32_t size)
{
    m_regionStart = start;
    m_regionSize = size;
    if (file == kNoFile)
        return StreamOk;
    return Bind(file, start, size);
}

FileHandle FileInputStream::Detach()
{
    if (m_handle == kNoFile)
        return kNoFile;
    FileHandle file = m_handle;
    // Moves the file pointer back over bytes that were buffered but not delivered.
    SeekFileFromStart(file, m_position);
    m_handle = kNoFile;
    m_ownsHandle = false;
    m_cursor = 0;
    m_buffered = 0;
    return file;
}

uint32_t FileInputStream::Available() const
{
    if (m_regionSize == 0)
        return 0xFFFFFFFFu;
    uint32_t end = m_regionStart + m_regionSize;
    // This is the next offset to fetch from the file. With a region of 50 bytes from 100, position
    // 110 and 20 bytes buffered, 150 - 130 leaves 20.
    uint32_t next = m_position + m_buffered;
    return end > next ? end - next : 0;
}

// One system read of up to want bytes (bounded by the region); got receives the count.
uint32_t FileInputStream::ReadChunk(uint8_t* out, uint32_t want, uint32_t* got)
{
    *got = 0;
    want = std::min(want, Available());
    if (want == 0)
        return StreamEndOfData;
    int32_t n = ReadSome(m_handle, out, want);
    if (n < 0)
        return StreamReadError;
    *got = uint32_t(n);
    return n == 0 ? StreamEndOfData : StreamOk;
}

uint32_t FileInputStream::ReadBlock(void* buffer, uint32_t n)
{
    if (n == 0)
        return StreamOk;
    uint8_t* out = static_cast<uint8_t*>(buffer);
    if (m_buffered >= n) {
        std::memcpy(out, m_buffer + m_cursor, n);
        m_cursor += n;
        m_buffered -= n;
        m_position += n;
        return StreamOk;
    }
    if (m_handle == kNoFile)
        return StreamReadError;
    // The buffered bytes go out first to keep the file order; the rest continues at the system's
    // file pointer.
    if (m_buffered) {
        std::memcpy(out, m_buffer + m_cursor, m_buffered);
        out += m_buffered;
        n -= m_buffered;
        m_position += m_buffered;
    }
    m_cursor = 0;
    m_buffered = 0;
    while (n >= kBufferSize) {
        uint32_t got;
        uint32_t status = ReadChunk(out, kBufferSize, &got);
        m_position += got;
        if (status != StreamOk)
            return status;
        // At least a full chunk was still wanted, so a short one means the request cannot be
        // completed.
        if (got < kBufferSize)
            return StreamEndOfData;
        out += got;
        n -= got;
    }
    if (n == 0)
        return StreamOk;
    uint32_t got;
    uint32_t status = ReadChunk(m_buffer, kBufferSize, &got);
    if (status != StreamOk)
        return status;
    // The bytes that exist are delivered and counted before the end is reported, and the buffer
    // stays marked empty.
    if (got < n) {
        std::memcpy(out, m_buffer, got);
        m_position += got;
        return StreamEndOfData;
    }
    std::memcpy(out, m_buffer, n);
    // The surplus serves later reads: a 10-byte request after a full refill leaves 16374 bytes
    // buffered from cursor 10.
    m_cursor = n;
    m_buffered = got - n;
    m_position += n;
    return StreamOk;
}

uint32_t FileInputStream::ReadByte(uint8_t* out)
{
    if (m_buffered) {
        *out = m_buffer[m_cursor++];
        --m_buffered;
        ++m_position;
        return StreamOk;
    }
    return ReadBlock(out, 1);
}

uint32_t FileInputStream::Seek(int32_t offset, int origin)
{
    int64_t target;
    switch (origin) {
    case 0:
        target = int64_t(m_regionStart) + offset;
        break;
    case 1:
        if (offset == 0)
            return Tell();
        if (offset > 0 && uint32_t(offset) <= m_buffered) {
            m_cursor += uint32_t(offset);
            m_buffered -= uint32_t(offset);
            m_position += uint32_t(offset);
            return Tell();
        }
        // Consumed bytes stay in the buffer until the next refill, so a short step back needs no
        // file access: cursor 100 with offset -30 becomes 70, and 30 bytes count as unread again.
        if (offset < 0 && int64_t(m_cursor) >= -int64_t(offset)) {
            uint32_t back = uint32_t(-int64_t(offset));
            m_cursor -= back;
            m_buffered += back;
            m_position -= back;
            return Tell();
        }
        target = int64_t(m_position) + offset;
        break;
    case 2:
        target = int64_t(m_regionStart) + m_regionSize + offset;
        break;
    default:
        return Tell();
    }
    // The target lies outside the buffer or was given from a region edge, so the buffered bytes no
    // longer follow the new position.
    m_cursor = 0;
    m_buffered = 0;
    int64_t end = m_regionSize ? int64_t(m_regionStart) + m_regionSize : int64_t(0xFFFFFFFFu);
    target = std::clamp<int64_t>(target, m_regionStart, end);
    if (m_handle == kNoFile) {
        m_position = uint32_t(target);
        return Tell();
    }
    m_position = SeekFileFromStart(m_handle, uint32_t(target));
    return Tell();
}
