// Reads fuzz input as a stream of typed values; past the end every read gives 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

class FuzzBytes {
public:
    FuzzBytes(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    bool Empty() const { return m_pos >= m_size; }
    uint8_t U8() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    uint16_t U16() { return uint16_t(U8() | U8() << 8); }
    uint32_t U32() { return uint32_t(U16()) | uint32_t(U16()) << 16; }
    int32_t I32() { return int32_t(U32()); }
    // Any bit pattern: NaN, infinities and huge values included.
    float F32()
    {
        const uint32_t bits = U32();
        float f;
        std::memcpy(&f, &bits, 4);
        return f;
    }
    // Mostly ordinary values, sometimes any bit pattern.
    float Value()
    {
        const uint8_t kind = U8();
        if (kind < 200)
            return float(int8_t(U8())) * 0.25f;
        return F32();
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};
