// Handle pool.
#include "core/HandlePool.h"

#include <cstring>

#include "core/Memory.h"

// Keeps two doubly linked lists, used and free, inside one array, with indexes as links and
// handles. Entry 0 is never handed out, so 0 can end a list and mean failure. Adding takes an
// entry from the free head and links it into the used list; Remove puts it back at the free tail.
// The array may move when it grows, so handles stay good but pointers to entries do not.
void HandlePool::Init()
{
    m_freeHead = m_usedHead = m_freeTail = m_usedTail = 0;
    m_entryCount = m_freeCount = 0;
    m_entries = nullptr;
}

void HandlePool::FreeStorage()
{
    FreeMem(&m_entries);
}

void HandlePool::RemoveAll()
{
    // The storage goes first, because Init clears the pointer to it.
    FreeStorage();
    Init();
}

uint32_t HandlePool::Reserve()
{
    if (!m_entries) {
        if (!AllocZeroed(kFirstBlock * sizeof(Entry), &m_entries))
            return 0;
        // Only entries 1 to 15 are chained, since index 0 marks the end of a list.
        for (uint32_t i = 1; i < kFirstBlock; ++i) {
            m_entries[i].prev = i - 1;
            m_entries[i].next = i + 1 < kFirstBlock ? i + 1 : 0;
        }
        m_entries[1].prev = 0;
        m_freeHead = 1;
        m_freeTail = kFirstBlock - 1;
        m_entryCount = kFirstBlock;
        // Entry 0 is counted as free although it cannot be taken. That makes the used count right:
        // 16 - 16 = 0 now, and 16 - 15 = 1 after the first add.
        m_freeCount = kFirstBlock;
    } else if (!m_freeHead) {
        uint32_t first = m_entryCount;
        // Keeps the entry count from passing 0x7FFFFFFF.
        if (first > 0x7FFFFFFFu - kGrowth)
            return 0;
        if (!ReallocMem(size_t(first + kGrowth) * sizeof(Entry), &m_entries))
            return 0;
        std::memset(static_cast<void*>(m_entries + first), 0, kGrowth * sizeof(Entry));
        for (uint32_t i = first; i < first + kGrowth; ++i) {
            m_entries[i].prev = i == first ? 0 : i - 1;
            m_entries[i].next = i + 1 < first + kGrowth ? i + 1 : 0;
        }
        // The first growth adds handles 16 to 47. The free count goes from 1 (entry 0) to 33, so
        // 48 - 33 still gives the 15 in use. The old free list was empty, so the new chain simply
        // becomes the list.
        m_freeHead = first;
        m_freeTail = first + kGrowth - 1;
        m_entryCount += kGrowth;
        m_freeCount += kGrowth;
    }
    uint32_t handle = m_freeHead;
    m_freeHead = m_entries[handle].next;
    if (m_freeHead)
        m_entries[m_freeHead].prev = 0;
    else
        m_freeTail = 0;
    --m_freeCount;
    return handle;
}

// Links a reserved entry behind after (0: in front of the head).
void HandlePool::LinkAfter(uint32_t handle, uint32_t after)
{
    // Both links are overwritten here, so whatever Reserve left in them does not matter.
    Entry& e = m_entries[handle];
    e.prev = after;
    if (after) {
        e.next = m_entries[after].next;
        m_entries[after].next = handle;
    } else {
        e.next = m_usedHead;
        m_usedHead = handle;
    }
    if (e.next)
        m_entries[e.next].prev = handle;
    else
        m_usedTail = handle;
}

void HandlePool::Unlink(uint32_t handle)
{
    Entry& e = m_entries[handle];
    if (e.prev)
        m_entries[e.prev].next = e.next;
    else
        m_usedHead = e.next;
    if (e.next)
        m_entries[e.next].prev = e.prev;
    else
        m_usedTail = e.prev;
    e.prev = e.next = 0;
}

uint32_t HandlePool::AddTail(void* data)
{
    uint32_t handle = Reserve();
    if (!handle)
        return 0;
    // m_entries is read again after Reserve, which may have moved the array.
    m_entries[handle].data = data;
    m_entries[handle].used = 1;
    LinkAfter(handle, m_usedTail);
    return handle;
}

uint32_t HandlePool::AddHead(void* data)
{
    uint32_t handle = Reserve();
    if (!handle)
        return 0;
    m_entries[handle].data = data;
    m_entries[handle].used = 1;
    LinkAfter(handle, 0);
    return handle;
}

// The position is checked before Reserve. In an empty pool the entry count is 0, so the range test
// sends a nonzero after to AddTail before the missing array is touched.
uint32_t HandlePool::InsertAfter(uint32_t after, void* data)
{
    if (after == 0)
        return AddHead(data);
    // Linking behind an entry that is not in the used list would break both lists.
    if (after >= m_entryCount || !m_entries[after].used)
        return AddTail(data);
    uint32_t handle = Reserve();
    if (!handle)
        return 0;
    m_entries[handle].data = data;
    m_entries[handle].used = 1;
    LinkAfter(handle, after);
    return handle;
}

void HandlePool::MoveAfter(uint32_t handle, uint32_t after)
{
    // An entry linked behind itself would form a loop, and a free entry must not be pulled out of
    // the free list.
    if (handle == after || !IsValid(handle) || !m_entries[handle].used)
        return;
    if (after && (!IsValid(after) || !m_entries[after].used))
        return;
    // Already in place; with after 0 this means the entry is the head.
    if (m_entries[handle].prev == after)
        return;
    // Unlinking first lets LinkAfter see the closed gap: in the list 1, 2, 3, moving 1 behind 3
    // gives 2, 3, 1.
    Unlink(handle);
    LinkAfter(handle, after);
}

void HandlePool::Remove(uint32_t handle)
{
    if (!IsValid(handle))
        return;
    Entry& e = m_entries[handle];
    e.data = nullptr;
    // A second Remove of the same handle stops here, so an entry cannot enter the free list twice.
    if (!e.used)
        return;
    e.used = 0;
    Unlink(handle);
    e.prev = m_freeTail;
    e.next = 0;
    if (m_freeTail)
        m_entries[m_freeTail].next = handle;
    else
        m_freeHead = handle;
    m_freeTail = handle;
    ++m_freeCount;
}

void HandlePool::SetData(uint32_t handle, void* data)
{
    if (IsValid(handle))
        m_entries[handle].data = data;
}

uint32_t HandlePool::FindHandle(const void* data) const
{
    // Walks from the head, so of several entries with the same data the one nearest the head is
    // found.
    for (uint32_t h = m_usedHead; h; h = m_entries[h].next)
        if (m_entries[h].data == data)
            return h;
    return 0;
}

void* HandlePool::Prev(uint32_t* cursor) const
{
    if (!IsValid(*cursor))
        return nullptr;
    const Entry& e = m_entries[*cursor];
    *cursor = e.prev;
    return e.data;
}
