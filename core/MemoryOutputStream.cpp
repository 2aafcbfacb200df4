// Memory output stream.
#include "core/MemoryOutputStream.h"

#include <algorithm>
#include <cstring>

#include "core/Memory.h"

MemoryOutputStream::~MemoryOutputStream()
{
    if (m_growable)
        FreeMem(&m_data);
}

uint32_t MemoryOutputStream::SetBuffer(void* buffer, uint32_t capacity)
{
    if (m_growable)
        FreeMem(&m_data);
    m_data = static_cast<uint8_t*>(buffer);
    m_cursor = 0;
    m_size = 0;
    m_capacity = capacity;
    m_growthStep = capacity;
    m_growable = false;
    return StreamOk;
}

uint32_t MemoryOutputStream::Write(const void* buffer, uint32_t n)
{
    uint64_t end = uint64_t(m_cursor) + n;
    if (end > m_capacity) {
        if (!m_growable)
            return StreamBufferFull;
        // The end rounded up to the step, or twice the capacity when that is more (while it
        // fits in 32 bits): a stream written piece by piece is copied O(log n) times.
        uint64_t capacity = (end + m_growthStep - 1) / m_growthStep * m_growthStep;
        if (capacity <= 0xFFFFFFFFu)
            capacity = std::max(capacity, std::min<uint64_t>(2 * uint64_t(m_capacity), 0xFFFFFFFFu / m_growthStep * m_growthStep));
        if (capacity > 0xFFFFFFFFu || !ReallocMem(size_t(capacity), &m_data))
            return StreamOutOfMemory;
        m_capacity = uint32_t(capacity);
    }
    if (n)
        std::memcpy(m_data + m_cursor, buffer, n);
    m_cursor = uint32_t(end);
    m_size = std::max(m_size, m_cursor);
    return StreamOk;
}

uint32_t MemoryOutputStream::Seek(int32_t offset, int origin)
{
    int64_t base = origin == 0 ? 0 : origin == 2 ? int64_t(m_size) : int64_t(m_cursor);
    m_cursor = uint32_t(std::clamp<int64_t>(base + offset, 0, m_size));
    return m_cursor;
}
