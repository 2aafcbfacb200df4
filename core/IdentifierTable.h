// The program's table of identifier names. A name's symbol id is (bucket << 16) | its index in
// the bucket, the bucket being NameByteSum(name) & 31; names that differ only in letter case
// share one id. Ids are handed out in the order names are first met.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class IdentifierTable {
public:
    // Symbol id of the name (length bytes, no zero inside), adding it when new. False when the
    // name's bucket is full (65536 names) or memory runs out.
    bool Intern(const char* name, size_t length, uint32_t& symbol);

    // Id of a known name, or false.
    bool Find(const char* name, uint32_t& symbol) const;

    // The name as first met, or null for an id that was never handed out.
    const char* GetName(uint32_t symbol) const;

    size_t GetCount() const { return m_entries.size(); }

private:
    struct Entry {
        uint32_t nameOffset; // into m_chars
        uint32_t symbol;
        uint32_t hash; // FoldedNameHash
    };

    int32_t Lookup(const char* name, uint32_t hash) const;
    void GrowSlots();

    std::vector<uint32_t> m_buckets[32]; // entry index per bucket position
    std::vector<Entry> m_entries;
    std::vector<char> m_chars;  // the names, each zero-terminated
    std::vector<uint32_t> m_slots; // open addressing by hash: entry index + 1, 0 when empty
};
