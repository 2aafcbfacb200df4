// The byte containers of the protocol: a growable message buffer (the message being built, the
// receive buffer of a TCP stream, the last datagram) and the send queue of one endpoint.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>

// Bytes at the front are dropped by moving an offset, and growth doubles the block, so that a
// stream that appends and removes keeps its buffer instead of copying it per call.
class LorNetMessage {
public:
    LorNetMessage() = default;
    LorNetMessage(const LorNetMessage&) = delete;
    LorNetMessage& operator=(const LorNetMessage&) = delete;

    const uint8_t* GetData() const { return m_data.get() + m_begin; }
    uint32_t GetLength() const { return m_end - m_begin; }
    bool IsEmpty() const { return m_end == m_begin; }

    void Append(const void* bytes, uint32_t count);
    void AppendU8(uint8_t value);
    void AppendU16(uint16_t value);
    void AppendU32(uint32_t value);
    // A u32 count and the bytes.
    void AppendCounted(const void* bytes, uint32_t count);
    // Room for count more bytes at the end, filled by the caller and kept by Commit.
    uint8_t* Reserve(uint32_t count);
    void Commit(uint32_t count) { m_end += count; }
    // Drops count bytes from the front (clipped to the length).
    void RemoveFront(uint32_t count);
    void Clear() { m_begin = m_end = 0; }

private:
    std::unique_ptr<uint8_t[]> m_data;
    uint32_t m_capacity = 0;
    uint32_t m_begin = 0;
    uint32_t m_end = 0;
};

// One message's bytes, shared by every queue entry that sends them (one block for a fan-out).
struct LorNetPayload {
    static LorNetPayload Make(const uint8_t* bytes, uint32_t count);

    std::shared_ptr<uint8_t[]> bytes;
    uint32_t length = 0;
};

// The send queue of one endpoint, first in first out, with the bytes of the head entry already
// sent.
class LorNetMessageQueue {
public:
    void Push(const uint8_t* bytes, uint32_t count) { Push(LorNetPayload::Make(bytes, count)); }
    void Push(const LorNetPayload& payload);

    size_t GetCount() const { return m_entries.size(); }
    // Unsent bytes of every entry.
    uint64_t GetQueuedBytes() const { return m_queued; }
    bool IsEmpty() const { return m_entries.empty(); }

    // The unsent part of the entry at an index (the head's starts at its sent offset).
    const uint8_t* RemainderAt(size_t index) const;
    uint32_t RemainderLengthAt(size_t index) const;
    // Marks count bytes as sent from the front, removing the entries they complete.
    void Consume(uint64_t count);

private:
    std::deque<LorNetPayload> m_entries;
    uint32_t m_sentOffset = 0;
    uint64_t m_queued = 0;
};
