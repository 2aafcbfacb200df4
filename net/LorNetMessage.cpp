/*
 * Builds and stores the bytes of protocol messages. The buffer's live bytes lie between a begin
 * and an end offset: appends go through Reserve, which makes room but leaves the end for its
 * caller to advance, and removal moves the begin. The queue holds shared payloads and tracks how
 * far the head entry has been sent.
 */
#include "net/LorNetMessage.h"

#include <new>

void LorNetMessage::Append(const void* bytes, uint32_t count)
{
    if (count == 0)
        return;
    // Reserve may replace the block, so the source bytes must not lie in this buffer.
    std::memcpy(Reserve(count), bytes, count);
    m_end += count;
}

void LorNetMessage::AppendU8(uint8_t value)
{
    *Reserve(1) = value;
    m_end += 1;
}

void LorNetMessage::AppendU16(uint16_t value)
{
    // Low byte first whatever the host's byte order: 0x1234 is stored as 34 12.
    uint8_t* at = Reserve(2);
    at[0] = uint8_t(value);
    at[1] = uint8_t(value >> 8);
    m_end += 2;
}

void LorNetMessage::AppendU32(uint32_t value)
{
    uint8_t* at = Reserve(4);
    at[0] = uint8_t(value);
    at[1] = uint8_t(value >> 8);
    at[2] = uint8_t(value >> 16);
    at[3] = uint8_t(value >> 24);
    m_end += 4;
}

void LorNetMessage::AppendCounted(const void* bytes, uint32_t count)
{
    AppendU32(count);
    Append(bytes, count);
}

uint8_t* LorNetMessage::Reserve(uint32_t count)
{
    if (m_capacity - m_end >= count)
        return m_data.get() + m_end;
    uint32_t length = m_end - m_begin;
    uint64_t needed = uint64_t(length) + count;
    // Moving is chosen only when the result fills at most half the block, so that moves stay rare.
    // With capacity 64, end 60 and 20 live bytes, 10 more need 30 and are moved; 20 more need 40
    // and get a new block, again of 64.
    if (needed <= m_capacity / 2) {
        // Enough room once the dropped front is reclaimed.
        std::memmove(m_data.get(), m_data.get() + m_begin, length);
    } else {
        // Held in 64 bits so that doubling can pass the 32-bit limit and be caught below.
        uint64_t capacity = m_capacity ? m_capacity : 64;
        while (capacity < needed)
            capacity *= 2;
        if (capacity > UINT32_MAX)
            throw std::bad_alloc();
        std::unique_ptr<uint8_t[]> grown(new uint8_t[capacity]);
        if (length)
            std::memcpy(grown.get(), m_data.get() + m_begin, length);
        m_data = std::move(grown);
        m_capacity = uint32_t(capacity);
    }
    m_begin = 0;
    m_end = length;
    return m_data.get() + m_end;
}

void LorNetMessage::RemoveFront(uint32_t count)
{
    if (count >= m_end - m_begin)
        m_begin = m_end = 0;
    else
        m_begin += count;
}

LorNetPayload LorNetPayload::Make(const uint8_t* bytes, uint32_t count)
{
    LorNetPayload payload;
    // At least one byte, so that an empty payload still has a block.
    payload.bytes = std::make_shared_for_overwrite<uint8_t[]>(count ? count : 1);
    if (count)
        std::memcpy(payload.bytes.get(), bytes, count);
    payload.length = count;
    return payload;
}

void LorNetMessageQueue::Push(const LorNetPayload& payload)
{
    if (payload.length == 0)
        return;
    m_queued += payload.length;
    m_entries.push_back(payload);
}

const uint8_t* LorNetMessageQueue::RemainderAt(size_t index) const
{
    if (index >= m_entries.size())
        return nullptr;
    return m_entries[index].bytes.get() + (index == 0 ? m_sentOffset : 0);
}

uint32_t LorNetMessageQueue::RemainderLengthAt(size_t index) const
{
    if (index >= m_entries.size())
        return 0;
    return m_entries[index].length - (index == 0 ? m_sentOffset : 0);
}

// With entries of 10 and 5 bytes and 4 already sent, consuming 8 completes the first (6 left) and
// puts the offset at 2 in the second; the queued total goes from 11 to 3.
void LorNetMessageQueue::Consume(uint64_t count)
{
    while (count > 0 && !m_entries.empty()) {
        uint32_t left = m_entries.front().length - m_sentOffset;
        if (count < left) {
            m_sentOffset += uint32_t(count);
            m_queued -= count;
            return;
        }
        count -= left;
        m_queued -= left;
        m_sentOffset = 0;
        m_entries.pop_front();
    }
}
