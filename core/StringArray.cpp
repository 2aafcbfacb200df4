// Growable array of owned strings.
#include "core/StringArray.h"

#include <new>

#include "core/Memory.h"

// Grows or shrinks a list of owned strings by creating or deleting entries at its end; shrinking
// keeps the spare slots, while a count of 0 goes through RemoveAll, which gives the slots back
// too.
int32_t StringArray::SetSize(int32_t count)
{
    if (count < 0)
        return -1;
    if (count == m_count)
        return count;
    if (count == 0) {
        RemoveAll();
        return 0;
    }
    if (count > m_count) {
        if (m_capacity < count) {
            // Rounds up to a multiple of 16, so 17 becomes 32 and appending one by one reallocates
            // once in 16 calls.
            uint32_t capacity = (uint32_t(count) + 15) & ~15u;
            if (capacity > 0x7FFFFFF0u / sizeof(RefString*) ||
                !ReallocMem(capacity * sizeof(RefString*), &m_items))
                return -1;
            m_capacity = int32_t(capacity);
        }
        for (int32_t i = m_count; i < count; ++i)
            m_items[i] = new (std::nothrow) RefString;
    } else {
        for (int32_t i = count; i < m_count; ++i)
            delete m_items[i];
    }
    m_count = count;
    return count;
}

void StringArray::RemoveAll()
{
    for (int32_t i = 0; i < m_count; ++i)
        delete m_items[i];
    FreeMem(&m_items);
    m_count = 0;
    m_capacity = 0;
}
