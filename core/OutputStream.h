// The abstract binary output stream. Write and Flush return StreamStatus words; writers call
// Flush (or their kind's Close) themselves so that the failure of the last write is seen.
#pragma once

#include <cstdint>

#include "core/StreamStatus.h"

class OutputStream {
public:
    virtual ~OutputStream() = default;
    virtual uint32_t Write(const void* buffer, uint32_t n) = 0;
    virtual uint32_t Flush() = 0;
    virtual uint32_t GetSize() = 0;
    virtual uint32_t Tell() = 0;
    // Origins as for input streams; the new position.
    virtual uint32_t Seek(int32_t offset, int origin) = 0;

    // Four bytes, low byte first.
    uint32_t WriteU32(uint32_t value);
};
