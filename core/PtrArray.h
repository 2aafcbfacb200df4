// A growable array of raw pointers that it does not own. The block holds at least the count
// rounded up to a multiple of 16, and at least doubles when it grows; new entries read null.
#pragma once

#include <cstdint>

class PtrArray {
public:
    PtrArray() = default;
    ~PtrArray() { RemoveAll(); }
    PtrArray(const PtrArray&) = delete;
    PtrArray& operator=(const PtrArray&) = delete;

    // 1, or 0 when memory runs out (the array is then unchanged).
    int SetSize(int32_t count)
    {
        // Growing inside the block (one more element, mostly) needs no allocation.
        if (count > m_count && count <= m_capacity) {
            for (int32_t i = m_count; i < count; ++i)
                m_items[i] = nullptr;
            m_count = count;
            return 1;
        }
        return Resize(count);
    }
    int32_t GetCount() const { return m_count; }
    // One null entry more when the block has room for it; false (nothing changed) otherwise.
    bool AddInPlace()
    {
        if (m_count >= m_capacity)
            return false;
        m_items[m_count++] = nullptr;
        return true;
    }
    void** GetData() const { return m_items; }
    // Null when index is not below the count (tested unsigned, so negative is out too).
    void* GetAt(int32_t index) const { return uint32_t(index) < uint32_t(m_count) ? m_items[index] : nullptr; }
    void SetAt(int32_t index, void* item)
    {
        if (uint32_t(index) < uint32_t(m_count))
            m_items[index] = item;
    }
    // Grows the count to index + 1 when needed; 0 for a negative index or out of memory.
    int SetAtGrow(int32_t index, void* item);
    void ClearAt(int32_t index) { SetAt(index, nullptr); }
    void RemoveAll();

private:
    // The block's entry count for a count: the count rounded up to a multiple of 16.
    static uint32_t RoundedSize(int32_t count) { return (uint32_t(count) + 15) & ~15u; }
    int Resize(int32_t count);

    int32_t m_count = 0;
    int32_t m_capacity = 0;  // entries in the block
    void** m_items = nullptr;
};
