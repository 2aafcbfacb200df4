// Variable table: 8 chains selected by the low bits of the key, a free list of entries,
// growth by 32 entries.
#include "core/VariableTable.h"

#include <cstdlib>
#include <cstring>

namespace {
constexpr uint32_t FirstCapacity = 16;
constexpr uint32_t Growth = 32;
}  // namespace

CVariableTable::CVariableTable()
    : m_chains{}, m_entries(nullptr), m_capacity(0), m_free(0), m_freeHead(0), m_freeTail(0),
      m_used(0)
{
}

CVariableTable::~CVariableTable() { std::free(m_entries); }

bool CVariableTable::Grow()
{
    uint32_t oldCapacity = m_capacity;
    uint32_t newCapacity = oldCapacity ? oldCapacity + Growth : FirstCapacity;
    auto* grown = static_cast<Entry*>(std::realloc(m_entries, newCapacity * sizeof(Entry)));
    if (!grown)
        return false;
    m_entries = grown;
    uint32_t first = oldCapacity ? oldCapacity : 1;  // entry 0 means none
    if (!oldCapacity)
        std::memset(&m_entries[0], 0, sizeof(Entry));
    for (uint32_t i = first; i < newCapacity; ++i) {
        m_entries[i] = Entry{m_freeTail, 0, nullptr, 0};
        if (m_freeTail)
            m_entries[m_freeTail].next = i;
        else
            m_freeHead = i;
        m_freeTail = i;
        ++m_free;
    }
    m_capacity = newCapacity;
    return true;
}

bool CVariableTable::Insert(uint32_t key, VariableRecord* record)
{
    if (!m_freeHead && !Grow())
        return false;
    uint32_t index = m_freeHead;
    Entry& e = m_entries[index];
    m_freeHead = e.next;
    if (m_freeHead)
        m_entries[m_freeHead].previous = 0;
    else
        m_freeTail = 0;
    --m_free;
    Chain& chain = m_chains[key & 7];
    e.previous = 0;
    e.next = chain.head;
    e.record = record;
    e.key = key;
    if (chain.head)
        m_entries[chain.head].previous = index;
    else
        chain.tail = index;
    chain.head = index;
    ++m_used;
    return true;
}

bool CVariableTable::Remove(uint32_t key, VariableRecord* record)
{
    Chain& chain = m_chains[key & 7];
    uint32_t index = chain.head;
    while (index && !(m_entries[index].key == key && m_entries[index].record == record))
        index = m_entries[index].next;
    if (!index)
        return false;
    Entry& e = m_entries[index];
    if (e.previous)
        m_entries[e.previous].next = e.next;
    else
        chain.head = e.next;
    if (e.next)
        m_entries[e.next].previous = e.previous;
    else
        chain.tail = e.previous;
    e = Entry{m_freeTail, 0, nullptr, 0};
    if (m_freeTail)
        m_entries[m_freeTail].next = index;
    else
        m_freeHead = index;
    m_freeTail = index;
    ++m_free;
    --m_used;
    return true;
}

uint32_t CVariableTable::FirstInChainFrom(uint32_t chain) const
{
    for (; chain < 8; ++chain)
        if (m_chains[chain].head)
            return m_chains[chain].head;
    return 0;
}

uint32_t CVariableTable::Begin() const { return FirstInChainFrom(0); }

VariableRecord* CVariableTable::Next(uint32_t& cursor) const
{
    if (!cursor)
        return nullptr;
    const Entry& e = m_entries[cursor];
    VariableRecord* record = e.record;
    cursor = e.next ? e.next : FirstInChainFrom((e.key & 7) + 1);
    return record;
}
