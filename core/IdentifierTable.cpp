// Identifier interning: the ids follow the bucket scheme; an open-addressing hash over the
// folded names finds known names without walking a bucket.
#include "core/IdentifierTable.h"

#include <new>

#include "core/NameFolding.h"

// Gives each distinct name a lasting symbol made of its bucket (upper 16 bits) and its index in
// that bucket (lower 16). Intern first asks Lookup, which probes m_slots, and only adds a name
// that is not found. A slot holds the entry index plus 1, so 0 means empty. Entries are not
// removed, which lets a probe stop at the first empty slot.
int32_t IdentifierTable::Lookup(const char* name, uint32_t hash) const
{
    if (m_slots.empty())
        return -1;
    // The slot count is a power of two, so the mask replaces a division. At most half the slots
    // are filled, so the loop meets an empty one.
    size_t mask = m_slots.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        uint32_t slot = m_slots[i];
        if (slot == 0)
            return -1;
        const Entry& e = m_entries[slot - 1];
        // Comparing the stored hashes first spares most text comparisons; equal hashes still need
        // one.
        if (e.hash == hash && NamesEqual(&m_chars[e.nameOffset], name))
            return static_cast<int32_t>(slot - 1);
    }
}

void IdentifierTable::GrowSlots()
{
    size_t size = m_slots.empty() ? 256 : m_slots.size() * 2;
    m_slots.assign(size, 0);
    size_t mask = size - 1;
    // Positions depend on the mask, so every entry is placed anew from its stored hash.
    for (size_t n = 0; n < m_entries.size(); ++n) {
        size_t i = m_entries[n].hash & mask;
        while (m_slots[i] != 0)
            i = (i + 1) & mask;
        m_slots[i] = static_cast<uint32_t>(n + 1);
    }
}

bool IdentifierTable::Find(const char* name, uint32_t& symbol) const
{
    int32_t entry = Lookup(name, FoldedNameHash(name));
    if (entry < 0)
        return false;
    symbol = m_entries[entry].symbol;
    return true;
}

bool IdentifierTable::Intern(const char* name, size_t length, uint32_t& symbol)
{
    uint32_t hash = FoldedNameHash(name);
    int32_t known = Lookup(name, hash);
    if (known >= 0) {
        symbol = m_entries[known].symbol;
        return true;
    }
    uint32_t bucket = NameByteSum(name) & 31;
    // An index has 16 bits, so a bucket holds at most 65536 names; text offsets must fit in 32
    // bits.
    if (m_buckets[bucket].size() >= 0x10000 || m_chars.size() + length + 1 > 0xFFFFFFFFu)
        return false;
    try {
        // With 256 slots, the 128th name still fits and the 129th doubles the table to 512.
        if ((m_entries.size() + 1) * 2 > m_slots.size())
            GrowSlots();
        uint32_t offset = static_cast<uint32_t>(m_chars.size());
        m_chars.insert(m_chars.end(), name, name + length);
        m_chars.push_back(0);
        // The third name in bucket 5 gets 0x50002.
        symbol = (bucket << 16) | static_cast<uint32_t>(m_buckets[bucket].size());
        // The entry goes in first: a bucket never names an entry that is not there.
        m_entries.push_back({offset, symbol, hash});
        m_buckets[bucket].push_back(static_cast<uint32_t>(m_entries.size() - 1));
    } catch (const std::bad_alloc&) {
        return false;
    }
    // The mask is taken after GrowSlots may have changed the size.
    size_t mask = m_slots.size() - 1;
    size_t i = hash & mask;
    while (m_slots[i] != 0)
        i = (i + 1) & mask;
    m_slots[i] = static_cast<uint32_t>(m_entries.size());
    return true;
}

const char* IdentifierTable::GetName(uint32_t symbol) const
{
    uint32_t bucket = symbol >> 16;
    uint32_t index = symbol & 0xFFFF;
    if (bucket >= 32 || index >= m_buckets[bucket].size())
        return nullptr;
    // The pointer leads into m_chars, so adding another name may invalidate it.
    return &m_chars[m_entries[m_buckets[bucket][index]].nameOffset];
}
