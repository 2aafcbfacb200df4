// The pair table of an index translation, and rows translated two indices at a time.
#include "surface/IndexTranslation.h"

#include <cstring>
#include <new>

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
        // Sixteen indices read before any is written, so that a row translates in place.
        for (; x + 16 <= n; x += 16) {
            uint16_t words[8];
            std::memcpy(words, from + x, 16);
            for (uint16_t& word : words) word = pairs[word];
            std::memcpy(to + x, words, 16);
        }
    }
    for (; x < n; ++x) to[x] = m_table[from[x]];
}
