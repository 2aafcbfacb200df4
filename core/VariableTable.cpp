// Variable table: 8 chains selected by the low bits of the key, a last-in first-out list of
// free entries, growth by 32 entries, a generation from one clock shared by every table.
#include "core/VariableTable.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {
constexpr uint32_t FirstCapacity = 16;
constexpr uint32_t Growth = 32;

std::atomic<uint64_t> Clock{0};
}  // namespace

CVariableTable::CVariableTable()
    : m_generation(0), m_chains{}, m_entries(nullptr), m_capacity(0), m_freeHead(0), m_used(0),
      m_filled(0)
{
}

CVariableTable::~CVariableTable() { std::free(m_entries); }

uint64_t CVariableTable::Restamp() const
{
    m_generation = Clock.fetch_add(1, std::memory_order_relaxed) + 1;
    return m_generation;
}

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
    for (uint32_t i = newCapacity; i-- > first;) {
        m_entries[i] = Entry{0, m_freeHead, nullptr, 0};
        m_freeHead = i;
    }
    m_capacity = newCapacity;
    return true;
}

bool CVariableTable::RemoveOlder(uint32_t key, VariableRecord* record)
{
    uint32_t index = m_chains[key & 7];
    while (index && !(m_entries[index].key == key && m_entries[index].record == record))
        index = m_entries[index].next;
    if (!index)
        return false;
    Unlink(key & 7, index);
    return true;
}
