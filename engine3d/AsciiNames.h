// Names of materials, textures, lights and sounds: compared without regard to ASCII letter
// case, and cut to the length of the field that takes them.
#pragma once

#include <cstddef>
#include <cstring>

inline char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? char(c - 0x20) : c; }

inline bool AsciiNamesEqual(const char* a, const char* b)
{
    for (;; ++a, ++b) {
        if (AsciiUpper(*a) != AsciiUpper(*b))
            return false;
        if (*a == 0)
            return true;
    }
}

// At most size - 1 characters and a terminator; nothing when size is 0. A null text is empty.
inline void CopyName(char* out, size_t size, const char* text)
{
    if (size == 0)
        return;
    const size_t n = text ? strnlen(text, size - 1) : 0;
    if (n)
        std::memcpy(out, text, n);
    out[n] = 0;
}
