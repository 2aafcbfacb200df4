// A pool of entries addressed by small integer handles (0 = none), with a doubly linked used
// list and a free list. The first block holds 16 entries (handles 1 to 15), each growth adds
// 32; freed handles are reused oldest-freed first. The pool does not lock.
#pragma once

#include <cstdint>

class HandlePool {
public:
    struct Entry {
        uint32_t prev;
        uint32_t next;
        void* data;
        uint32_t used;
    };

    static constexpr uint32_t kFirstBlock = 16;
    static constexpr uint32_t kGrowth = 32;

    HandlePool() { Init(); }
    ~HandlePool() { FreeStorage(); }
    HandlePool(const HandlePool&) = delete;
    HandlePool& operator=(const HandlePool&) = delete;

    // Zeroes the header; the block, if any, is not freed.
    void Init();
    // Adds return the new handle, 0 when no entry can be had.
    uint32_t AddTail(void* data);
    uint32_t AddHead(void* data);
    // after 0: AddHead; after past the entries (or not in use): AddTail.
    uint32_t InsertAfter(uint32_t after, void* data);
    // Moves a used entry behind after, or to the head when after is 0.
    void MoveAfter(uint32_t handle, uint32_t after);
    void Remove(uint32_t handle);
    void* GetData(uint32_t handle) const { return IsValid(handle) ? m_entries[handle].data : nullptr; }
    void SetData(uint32_t handle, void* data);
    uint32_t FindHandle(const void* data) const;
    // The data at the cursor, and the cursor moved to the next (or previous) handle, 0 at the
    // end; null for an invalid cursor. Removing the entry just returned is safe.
    // Inline: the tick lists walk every entry this way each tick.
    void* Next(uint32_t* cursor) const
    {
        if (!IsValid(*cursor))
            return nullptr;
        const Entry& e = m_entries[*cursor];
        *cursor = e.next;
        return e.data;
    }
    void* Prev(uint32_t* cursor) const;
    void RemoveAll();
    void FreeStorage();

    uint32_t GetHead() const { return m_usedHead; }
    uint32_t GetTail() const { return m_usedTail; }
    uint32_t GetEntryCount() const { return m_entryCount; }
    uint32_t GetFreeCount() const { return m_freeCount; }
    // Handles in use: entry count minus free count.
    uint32_t GetUsedCount() const { return m_entryCount - m_freeCount; }

private:
    bool IsValid(uint32_t handle) const { return handle >= 1 && handle < m_entryCount; }
    // Takes the entry at the free head (growing the block when needed); 0 when none.
    uint32_t Reserve();
    void Unlink(uint32_t handle);
    void LinkAfter(uint32_t handle, uint32_t after);

    uint32_t m_freeHead;
    uint32_t m_usedHead;
    uint32_t m_freeTail;
    uint32_t m_usedTail;
    uint32_t m_entryCount;
    uint32_t m_freeCount;
    Entry* m_entries;
};
