// A map of 8-bit palette indices onto another palette's, applied to whole rows two indices at
// a time through a table of every pair of indices (the rows of a video frame each step).
#pragma once

#include <cstdint>
#include <vector>

class IndexTranslation {
public:
    // The map of index i to table[i], for all 256 indices.
    void Set(const uint8_t* table);
    const uint8_t* Table() const { return m_table; }
    // to[x] = Table()[from[x]] for x < n; to may be from.
    void TranslateRow(uint8_t* to, const uint8_t* from, int n) const;

private:
    uint8_t m_table[256] = {};
    // Entry p, p read as a 16-bit word of two indices, is the word of their two translations.
    std::vector<uint16_t> m_pairs;
};
