// A growable array of owned strings (file lists, path elements, patterns, arguments). The
// capacity is a multiple of 16; an entry is null when its string could not be allocated.
// Appending is SetSize(count + 1) and an assignment to the new last entry.
#pragma once

#include <cstdint>

#include "core/RefString.h"

class StringArray {
public:
    StringArray() = default;
    ~StringArray() { RemoveAll(); }
    StringArray(const StringArray&) = delete;
    StringArray& operator=(const StringArray&) = delete;

    // The new count, or -1 for a negative count or when memory runs out (array unchanged).
    int32_t SetSize(int32_t count);
    void RemoveAll();

    int32_t GetCount() const { return m_count; }
    int32_t GetCapacity() const { return m_capacity; }
    // Null when index is out of range or the entry could not be allocated.
    RefString* GetAt(int32_t index) const
    {
        return uint32_t(index) < uint32_t(m_count) ? m_items[index] : nullptr;
    }

private:
    RefString** m_items = nullptr;
    int32_t m_count = 0;
    int32_t m_capacity = 0;
};
