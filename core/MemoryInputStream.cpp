// Memory input stream.
#include "core/MemoryInputStream.h"

#include <algorithm>
#include <cstring>

// Reads in sequence from a caller's block, tracked by a position and a count of bytes left whose
// sum stays the block's size. Reading or lending bytes moves both by the same amount, and Seek
// rebuilds both from that sum. SetData starts a block over at position 0, and a null start gives
// an empty stream whatever the size.
uint32_t MemoryInputStream::SetData(const void* start, uint32_t size)
{
    m_base = static_cast<const uint8_t*>(start);
    m_position = 0;
    m_left = start ? size : 0;
    return StreamOk;
}

uint32_t MemoryInputStream::ReadBlock(void* buffer, uint32_t n)
{
    // A short read still delivers what is left: 10 bytes asked with 4 left copies 4 and returns
    // StreamEndOfData.
    uint32_t take = std::min(n, m_left);
    if (take) {
        std::memcpy(buffer, m_base + m_position, take);
        m_position += take;
        m_left -= take;
    }
    return take == n ? StreamOk : StreamEndOfData;
}

uint32_t MemoryInputStream::ReadByte(uint8_t* out)
{
    if (m_left == 0)
        return StreamEndOfData;
    *out = m_base[m_position++];
    --m_left;
    return StreamOk;
}

uint32_t MemoryInputStream::Seek(int32_t offset, int origin)
{
    uint32_t size = m_position + m_left;
    int64_t base = origin == 0 ? 0 : origin == 2 ? int64_t(size) : int64_t(m_position);
    int64_t target = std::clamp<int64_t>(base + offset, 0, size);
    m_position = uint32_t(target);
    m_left = size - m_position;
    return m_position;
}

void* MemoryInputStream::AllocAndRead(uint32_t n)
{
    // Unlike ReadBlock, a request beyond the rest takes nothing.
    if (n == 0 || n > m_left)
        return nullptr;
    const uint8_t* block = m_base + m_position;
    m_position += n;
    m_left -= n;
    return const_cast<uint8_t*>(block);
}
