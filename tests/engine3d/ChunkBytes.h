// Expected chunk bytes for the save tests, built field by field.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "core/MemoryOutputStream.h"

// Collects expected bytes with the low part first: wider integers split into smaller writes down
// to U8, and each adder returns the object, so fields chain in file order.
class ChunkBytes {
public:
    ChunkBytes& U8(uint8_t v)
    {
        bytes.push_back(v);
        return *this;
    }
    ChunkBytes& U16(uint16_t v) { return U8(uint8_t(v)).U8(uint8_t(v >> 8)); }
    ChunkBytes& U32(uint32_t v) { return U16(uint16_t(v)).U16(uint16_t(v >> 16)); }
    ChunkBytes& F32(float f)
    {
        uint32_t v;
        std::memcpy(&v, &f, 4);
        return U32(v);
    }
    ChunkBytes& Tag(const char* t)
    {
        for (int i = 0; i < 4; ++i)
            U8(uint8_t(t[i]));
        return *this;
    }
    ChunkBytes& Text(const char* s)
    {
        const size_t n = std::strlen(s);
        // The length goes first as 16 bits and no terminator follows: "abc" gives 3, 0, 'a', 'b',
        // 'c'.
        U16(uint16_t(n));
        bytes.insert(bytes.end(), s, s + n);
        return *this;
    }
    std::vector<uint8_t> bytes;
};

inline std::vector<uint8_t> StreamBytes(MemoryOutputStream& s)
{
    return std::vector<uint8_t>(s.GetData(), s.GetData() + s.GetSize());
}
