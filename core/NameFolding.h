// Script names are compared without regard to letter case. The fold maps the letters that
// differ from their capital by bit 5 alone (a-z, and the Windows-1252 accented letters
// 0xE0-0xFE except 0xF7) onto their capitals, which keeps it in line with the name hashes: they
// clear bit 5 of every byte, so two names that fold alike always fall in the same bucket.
#pragma once

#include <cstdint>

struct NameFoldTable {
    uint8_t map[256];
    constexpr NameFoldTable() : map()
    {
        for (int c = 0; c < 256; ++c) {
            bool lower = (c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7);
            map[c] = static_cast<uint8_t>(lower ? c - 0x20 : c);
        }
    }
};
inline constexpr NameFoldTable NameFold;

inline uint8_t FoldNameChar(char c) { return NameFold.map[static_cast<uint8_t>(c)]; }

// Case-insensitive equality of two zero-terminated names.
inline bool NamesEqual(const char* a, const char* b)
{
    for (;; ++a, ++b) {
        if (FoldNameChar(*a) != FoldNameChar(*b))
            return false;
        if (*a == 0)
            return true;
    }
}

// Sum of the name's bytes taken as signed bytes, each with bit 5 cleared. The member indexes
// use it & 0xFF, the identifier table & 31.
inline uint32_t NameByteSum(const char* name)
{
    uint32_t sum = 0;
    for (; *name; ++name)
        sum += static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(*name & ~0x20)));
    return sum;
}

// Hash of the folded name for the compiler's own lookup tables (FNV-1a).
inline uint32_t FoldedNameHash(const char* name)
{
    uint32_t hash = 2166136261u;
    for (; *name; ++name)
        hash = (hash ^ FoldNameChar(*name)) * 16777619u;
    return hash;
}
