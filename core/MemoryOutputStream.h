// Output stream into memory: a growable block that the stream owns (its capacity a multiple of
// 512 bytes, at least doubled at each growth so that large saves stay linear), or a caller's
// buffer of fixed capacity. Writing after a backward seek overwrites;
// the size is the highest position ever written.
#pragma once

#include "core/OutputStream.h"

class MemoryOutputStream final : public OutputStream {
public:
    static constexpr uint32_t kGrowthStep = 512;

    MemoryOutputStream() = default;
    ~MemoryOutputStream() override;
    MemoryOutputStream(const MemoryOutputStream&) = delete;
    MemoryOutputStream& operator=(const MemoryOutputStream&) = delete;

    // Writes into buffer from its start; a write beyond capacity is StreamBufferFull.
    uint32_t SetBuffer(void* buffer, uint32_t capacity);

    uint32_t Write(const void* buffer, uint32_t n) override;
    uint32_t Flush() override { return StreamOk; }
    uint32_t GetSize() override { return m_size; }
    uint32_t Tell() override { return m_cursor; }
    uint32_t Seek(int32_t offset, int origin) override;

    // The written bytes, read by the stream's owner when it is done.
    const uint8_t* GetData() const { return m_data; }
    uint32_t GetCapacity() const { return m_capacity; }

private:
    uint8_t* m_data = nullptr;
    uint32_t m_cursor = 0;
    uint32_t m_capacity = 0;
    uint32_t m_size = 0;
    uint32_t m_growthStep = kGrowthStep;
    bool m_growable = true;
};
