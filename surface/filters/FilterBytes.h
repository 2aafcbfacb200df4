// Little-endian fields of image file headers, the bytes a stream has left, and a reader over
// a decoded data block that refuses to run past its end.
#pragma once

#include "core/InputStream.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

// Bytes between the stream's position and its end: the most a field may claim to follow.
inline uint32_t StreamBytesLeft(InputStream* s)
{
    return s->GetSize() - std::min(s->Tell(), s->GetSize());
}

inline uint16_t FltLe16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
inline uint32_t FltLe32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline void FltPutLe16(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
inline void FltPutLe32(uint8_t* p, uint32_t v)
{
    FltPutLe16(p, v);
    FltPutLe16(p + 2, v >> 16);
}

// Cursor over [data, data + size); every take reports whether the bytes were there.
class BlockReader {
public:
    BlockReader(const uint8_t* data, size_t size) : p_(data), end_(data + size) {}

    bool Byte(uint8_t* out)
    {
        if (p_ == end_) return false;
        *out = *p_++;
        return true;
    }
    bool Word(uint16_t* out)
    {
        if (end_ - p_ < 2) return false;
        *out = FltLe16(p_);
        p_ += 2;
        return true;
    }
    // The next n bytes, or null when fewer remain.
    const uint8_t* Take(size_t n)
    {
        if (size_t(end_ - p_) < n) return nullptr;
        const uint8_t* at = p_;
        p_ += n;
        return at;
    }

private:
    const uint8_t* p_;
    const uint8_t* end_;
};
