// The pair table of an index translation, and rows translated two indices at a time.
#include "surface/IndexTranslation.h"

#include <cstring>
#include <new>

#include <emmintrin.h>

void IndexTranslation::Set(const uint8_t* table)
{
    std::memcpy(m_table, table, sizeof m_table);
    try {
        m_pairs.resize(65536);
    } catch (const std::bad_alloc&) {
        // Rows then go through the byte table alone.
        m_pairs.clear();
        return;
    }
    // Both bytes of a word go through the table, so the pair table holds whichever byte
    // order the host reads the word in.
    for (uint32_t p = 0; p < 65536; ++p)
        m_pairs[p] = static_cast<uint16_t>(m_table[p & 0xFF] | m_table[p >> 8] << 8);
}

void IndexTranslation::TranslateRow(uint8_t* to, const uint8_t* from, int n) const
{
    int x = 0;
    if (!m_pairs.empty()) {
        const uint16_t* pairs = m_pairs.data();
        // Sixteen indices read as two 64-bit words before any is written, so that a row
        // translates in place; each pair's translation goes straight into its lane of the block
        // that is stored.
        for (; x + 16 <= n; x += 16) {
            uint64_t low, high;
            std::memcpy(&low, from + x, 8);
            std::memcpy(&high, from + x + 8, 8);
            const auto pair = [&](uint64_t word, int k) { return pairs[word >> (16 * k) & 0xFFFF]; };
            __m128i v = _mm_cvtsi32_si128(pair(low, 0));
            v = _mm_insert_epi16(v, pair(low, 1), 1);
            v = _mm_insert_epi16(v, pair(low, 2), 2);
            v = _mm_insert_epi16(v, pair(low, 3), 3);
            v = _mm_insert_epi16(v, pair(high, 0), 4);
            v = _mm_insert_epi16(v, pair(high, 1), 5);
            v = _mm_insert_epi16(v, pair(high, 2), 6);
            v = _mm_insert_epi16(v, pair(high, 3), 7);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + x), v);
        }
    }
    for (; x < n; ++x) to[x] = m_table[from[x]];
}
