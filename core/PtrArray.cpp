// Growable pointer array.
#include "core/PtrArray.h"

#include <cstring>

#include "core/Memory.h"

int PtrArray::Resize(int32_t count)
{
    if (count < 0 || uint32_t(count) > 0x7FFFFFF0u / sizeof(void*))
        return 0;
    if (count == 0) {
        RemoveAll();
        return 1;
    }
    if (!m_items) {
        if (!AllocZeroed(RoundedSize(count) * sizeof(void*), &m_items))
            return 0;
    } else if (RoundedSize(count) != RoundedSize(m_count)) {
        if (!ReallocMem(RoundedSize(count) * sizeof(void*), &m_items))
            return 0;
    }
    if (count > m_count)
        std::memset(static_cast<void*>(m_items + m_count), 0, size_t(count - m_count) * sizeof(void*));
    m_count = count;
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
}
