// Growable buffer of token records for the two compiler passes. Records are appended whole;
// words already written are patched by offset, since growing moves the bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/ScriptCompiler.h"

class ScriptCompiler::RecordBuffer {
public:
    // Room for n more bytes at the end; throws std::bad_alloc when memory runs out.
    uint8_t* Append(size_t n)
    {
        if (m_size + n > m_bytes.size())
            m_bytes.resize(m_bytes.size() + n < 4096 ? 4096 : (m_bytes.size() + n) * 2);
        uint8_t* p = m_bytes.data() + m_size;
        m_size += n;
        return p;
    }
    void PutWord(size_t offset, uint32_t value) { std::memcpy(m_bytes.data() + offset, &value, 4); }
    uint8_t* Data() { return m_bytes.data(); }
    size_t Size() const { return m_size; }
    void Clear() { m_size = 0; }
    // Hands the bytes over, cut to their size.
    std::vector<uint8_t> Release()
    {
        m_bytes.resize(m_size);
        m_size = 0;
        return std::move(m_bytes);
    }

private:
    std::vector<uint8_t> m_bytes;
    size_t m_size = 0;
};
