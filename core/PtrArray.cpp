// Growable pointer array.
#include "core/PtrArray.h"

#include <algorithm>
#include <cstring>

#include "core/Memory.h"

int PtrArray::Resize(int32_t count)
{
    constexpr uint32_t MaxEntries = 0x7FFFFFF0u / sizeof(void*);
    if (count < 0 || uint32_t(count) > MaxEntries)
        return 0;
    if (count == 0) {
        RemoveAll();
        return 1;
    }
    // A growing block at least doubles, so that a count raised one step at a time moves the
    // block a logarithmic number of times; a shrinking one is cut to the rounded count.
    uint32_t capacity = RoundedSize(count);
    if (m_items && count > m_count && capacity < 2 * uint32_t(m_capacity))
        capacity = std::min(2 * uint32_t(m_capacity), RoundedSize(int32_t(MaxEntries)));
    if (!m_items) {
        if (!AllocZeroed(capacity * sizeof(void*), &m_items))
            return 0;
    } else if (capacity != uint32_t(m_capacity)) {
        if (!ReallocMem(capacity * sizeof(void*), &m_items))
            return 0;
    }
    if (count > m_count)
        std::memset(static_cast<void*>(m_items + m_count), 0, size_t(count - m_count) * sizeof(void*));
    m_count = count;
    m_capacity = int32_t(capacity);
    return 1;
}

int PtrArray::SetAtGrow(int32_t index, void* item)
{
    if (index < 0)
        return 0;
    if (index >= m_count && !SetSize(index + 1))
        return 0;
    m_items[index] = item;
    return 1;
}

void PtrArray::RemoveAll()
{
    FreeMem(&m_items);
    m_count = 0;
    m_capacity = 0;
}
