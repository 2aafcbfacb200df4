// The named variables of a scope: the globals, a function call's locals, a script-made
// object's members. Records are keyed by symbol id in 8 chains over one entry array. A record
// can be held: out of every look-up, walk and count, its entry kept in its chain to take it back.
//
// Every table carries a generation: a number from one process-wide clock, taken when it is first
// read after the table was made or changed (an insertion or a removal). Equal generations prove
// equal contents, and a newer change always reads as a larger number, so that a cache of
// look-ups over several tables can check the largest of their generations alone.
#pragma once

#include <bit>
#include <cstdint>

struct VariableRecord;

class CVariableTable {
public:
    CVariableTable();
    ~CVariableTable();
    CVariableTable(const CVariableTable&) = delete;
    CVariableTable& operator=(const CVariableTable&) = delete;

    // Enters a record at the head of its key's chain; false when memory runs out.
    bool Insert(uint32_t key, VariableRecord* record)
    {
        if (!m_freeHead && !Grow())
            return false;
        uint32_t index = m_freeHead;
        Entry& e = m_entries[index];
        m_freeHead = e.next;
        uint32_t& head = m_chains[key & 7];
        e = Entry{0, head, record, key};
        if (head)
            m_entries[head].previous = index;
        head = index;
        m_filled |= static_cast<uint8_t>(1u << (key & 7));
        ++m_used;
        m_generation = 0;
        return true;
    }
    // The record of the key, or null.
    VariableRecord* Find(uint32_t key) const
    {
        uint32_t index = m_chains[key & 7];
        while (index) {
            const Entry& e = m_entries[index];
            if (e.key == key)
                return e.record;
            index = e.next;
        }
        return nullptr;
    }
    // Takes the entry of the record out of its chain (the record itself is the caller's).
    bool Remove(uint32_t key, VariableRecord* record)
    {
        // The newest record of its chain, mostly: a block's variable that goes with the block.
        uint32_t head = m_chains[key & 7];
        if (head && m_entries[head].record == record && m_entries[head].key == key) {
            Unlink(key & 7, head);
            return true;
        }
        return RemoveOlder(key, record);
    }
    // Takes the record out of every look-up, walk and count, its entry keeping its place in the
    // chain, and answers the entry for Restore or Drop (0 when the record is not in the table).
    uint32_t Hold(uint32_t key, VariableRecord* record) { return HoldFrom(m_chains[key & 7], key, record); }
    // The same, the record's entry looked for from index on (the one it had, mostly).
    uint32_t HoldFrom(uint32_t index, uint32_t key, VariableRecord* record)
    {
        if (index >= m_capacity || m_entries[index].record != record || m_entries[index].key != key)
            index = m_chains[key & 7];
        while (index && m_entries[index].record != record)
            index = m_entries[index].next;
        if (index) {
            m_entries[index].key = key | HeldKey;
            --m_used;
            m_generation = 0;
        }
        return index;
    }
    // Takes a held record back, at the head of its chain where Insert would have entered it.
    void Restore(uint32_t index)
    {
        Entry& e = m_entries[index];
        e.key &= ~HeldKey;
        uint32_t& head = m_chains[e.key & 7];
        if (head != index) {
            // Entries were entered before it meanwhile.
            m_entries[e.previous].next = e.next;
            if (e.next)
                m_entries[e.next].previous = e.previous;
            e.previous = 0;
            e.next = head;
            m_entries[head].previous = index;
            head = index;
        }
        ++m_used;
        m_generation = 0;
    }
    // Takes a held record's entry out of its chain.
    void Drop(uint32_t index)
    {
        ++m_used;
        Unlink(m_entries[index].key & 7, index);
    }
    // Takes out the entry of every record for which take(record) is true; take may dispose of
    // the record, which the table no longer reads once it answered true.
    template <class Take>
    void RemoveWhere(Take take)
    {
        uint32_t chains = m_filled;
        while (chains) {
            uint32_t chain = static_cast<uint32_t>(std::countr_zero(chains));
            chains &= chains - 1;
            RemoveWhereInChain(chain, take);
        }
    }
    // The same over one chain (key & 7), newest first.
    template <class Take>
    void RemoveWhereInChain(uint32_t chain, Take take)
    {
        uint32_t index = m_chains[chain];
        while (index) {
            Entry& e = m_entries[index];
            uint32_t next = e.next;
            if (!(e.key & HeldKey) && take(e.record))
                Unlink(chain, index);
            index = next;
        }
    }
    // Bit c set: chain c holds an entry.
    uint8_t FilledChains() const { return m_filled; }
    // Iteration chain by chain: Begin gives a cursor, Next returns the record at the cursor
    // and advances it (null at the end). Removing the record just returned is allowed.
    uint32_t Begin() const { return FirstInChainFrom(0); }
    VariableRecord* Next(uint32_t& cursor) const
    {
        while (cursor) {
            const Entry& e = m_entries[cursor];
            cursor = e.next ? e.next : FirstInChainFrom((e.key & 7) + 1);
            if (!(e.key & HeldKey))
                return e.record;
        }
        return nullptr;
    }
    uint32_t Count() const { return m_used; }
    uint64_t Generation() const { return m_generation ? m_generation : Restamp(); }

private:
    // A held record's entry keeps its key with this bit set, which no symbol id has (they are
    // below 2^21), so that no look-up matches it and its chain is still key & 7.
    static constexpr uint32_t HeldKey = 0x80000000u;
    struct Entry {
        uint32_t previous;
        uint32_t next;
        VariableRecord* record;
        uint32_t key;
    };
    bool Grow();
    bool RemoveOlder(uint32_t key, VariableRecord* record);
    // Takes the entry out of its chain and onto the free list.
    void Unlink(uint32_t chain, uint32_t index)
    {
        Entry& e = m_entries[index];
        if (e.previous)
            m_entries[e.previous].next = e.next;
        else
            m_chains[chain] = e.next;
        if (e.next)
            m_entries[e.next].previous = e.previous;
        if (!m_chains[chain])
            m_filled &= static_cast<uint8_t>(~(1u << chain));
        e = Entry{0, m_freeHead, nullptr, 0};
        m_freeHead = index;
        --m_used;
        m_generation = 0;
    }
    uint64_t Restamp() const;
    // The head of the first chain from this one on that holds an entry, 0 when none does.
    uint32_t FirstInChainFrom(uint32_t chain) const
    {
        uint32_t rest = static_cast<uint32_t>(m_filled) >> chain;
        return rest ? m_chains[chain + static_cast<uint32_t>(std::countr_zero(rest))] : 0;
    }

    mutable uint64_t m_generation;  // 0: changed since it was last read
    uint32_t m_chains[8];           // the first entry of each chain, 0 for none
    Entry* m_entries;               // entry 0 is never used
    uint32_t m_capacity;
    uint32_t m_freeHead;            // free entries, linked by next
    uint32_t m_used;
    uint8_t m_filled;               // bit c set: chain c holds an entry
};
