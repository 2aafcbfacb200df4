// Input stream over a block of memory that it does not own. AllocAndRead lends pointers
// into the block instead of copying.
#pragma once

#include "core/InputStream.h"

class MemoryInputStream final : public InputStream {
public:
    MemoryInputStream() = default;
    uint32_t SetData(const void* start, uint32_t size);

    uint32_t ReadBlock(void* buffer, uint32_t n) override;
    uint32_t ReadByte(uint8_t* out) override;
    uint32_t Tell() override { return m_position; }
    uint32_t GetSize() override { return m_position + m_left; }
    uint32_t Seek(int32_t offset, int origin) override;
    uint32_t Attach(FileHandle) override { return StreamOk; }
    FileHandle Detach() override { return kNoFile; }
    void* AllocAndRead(uint32_t n) override;
    void FreeBlock(void*) override {}

private:
    const uint8_t* m_base = nullptr;
    uint32_t m_position = 0;
    uint32_t m_left = 0;
};
