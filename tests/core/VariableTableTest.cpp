// The variable table: chains of keys, removal during a walk, growth, and the generations that
// the interpreter's name cache trusts.
#include "core/VariableTable.h"

#include "core/Interpretor.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

namespace {

std::unique_ptr<VariableRecord> Record(uint32_t key)
{
    return std::make_unique<VariableRecord>(nullptr, key, 0);
}

TEST(VariableTable, FindsRemovesAndWalksKeysOfOneChain)
{
    // Keys 3, 11, 19, 27 share a chain; 4 has one of its own. Forty records grow the table
    // beyond its first block twice.
    CVariableTable table;
    std::vector<std::unique_ptr<VariableRecord>> records;
    for (uint32_t i = 0; i < 40; ++i) {
        records.push_back(Record(i < 4 ? 3 + 8 * i : 100 + i));
        ASSERT_TRUE(table.Insert(records[i]->key, records[i].get()));
    }
    EXPECT_EQ(table.Count(), 40u);
    for (const auto& record : records)
        EXPECT_EQ(table.Find(record->key), record.get()) << "key " << record->key;
    EXPECT_EQ(table.Find(35), nullptr);

    EXPECT_TRUE(table.Remove(11, records[1].get()));
    EXPECT_FALSE(table.Remove(11, records[1].get()));
    EXPECT_FALSE(table.Remove(19, records[0].get()));  // the key with another record
    EXPECT_EQ(table.Find(11), nullptr);
    EXPECT_EQ(table.Find(3), records[0].get());
    EXPECT_EQ(table.Find(19), records[2].get());

    // A freed entry is used again.
    records[1] = Record(11);
    ASSERT_TRUE(table.Insert(11, records[1].get()));
    EXPECT_EQ(table.Find(11), records[1].get());

    // Every record is met once, also when each is removed as soon as it is returned.
    std::set<VariableRecord*> seen;
    uint32_t cursor = table.Begin();
    while (VariableRecord* record = table.Next(cursor)) {
        EXPECT_TRUE(seen.insert(record).second) << record->key;
        EXPECT_TRUE(table.Remove(record->key, record));
    }
    EXPECT_EQ(seen.size(), 40u);
    EXPECT_EQ(table.Count(), 0u);
    EXPECT_EQ(table.Begin(), 0u);
}

TEST(VariableTable, RemovesEveryRecordThatIsTakenInOneWalk)
{
    // Keys 2, 10, .., 34 share a chain, so that heads, middles and tails of a chain go; odd
    // records are taken, even ones stay.
    CVariableTable table;
    std::vector<std::unique_ptr<VariableRecord>> records;
    for (uint32_t i = 0; i < 20; ++i) {
        records.push_back(Record(i < 5 ? 2 + 8 * i : 50 + i));
        ASSERT_TRUE(table.Insert(records[i]->key, records[i].get()));
    }
    uint64_t before = table.Generation();
    table.RemoveWhere([](VariableRecord*) { return false; });
    EXPECT_EQ(table.Generation(), before);

    auto odd = [](uint32_t key) { return key < 50 ? (key - 2) / 8 % 2 == 1 : key % 2 == 1; };
    std::set<VariableRecord*> taken;
    table.RemoveWhere([&](VariableRecord* record) {
        EXPECT_TRUE(taken.insert(record).second) << record->key;
        return odd(record->key);
    });
    EXPECT_GT(table.Generation(), before);
    EXPECT_EQ(taken.size(), 20u);  // each record offered once
    uint32_t left = 0;
    for (const auto& record : records) {
        EXPECT_EQ(table.Find(record->key), odd(record->key) ? nullptr : record.get())
            << "key " << record->key;
        left += odd(record->key) ? 0 : 1;
    }
    EXPECT_EQ(table.Count(), left);
    uint32_t walked = 0;
    uint32_t cursor = table.Begin();
    while (table.Next(cursor))
        ++walked;
    EXPECT_EQ(walked, left);

    // The freed entries serve again without disturbing the records that stayed, and taking
    // everything empties the table.
    for (uint32_t i = 0; i < 20; ++i) {
        if (odd(records[i]->key)) {
            records[i] = Record(records[i]->key);
            ASSERT_TRUE(table.Insert(records[i]->key, records[i].get()));
        }
    }
    EXPECT_EQ(table.Count(), 20u);
    for (const auto& record : records)
        EXPECT_EQ(table.Find(record->key), record.get()) << "key " << record->key;
    table.RemoveWhere([](VariableRecord*) { return true; });
    EXPECT_EQ(table.Count(), 0u);
    EXPECT_EQ(table.Begin(), 0u);
    EXPECT_EQ(table.Find(2), nullptr);
}

TEST(VariableTable, TheLatestOfOneKeyIsFound)
{
    CVariableTable table;
    auto first = Record(7);
    auto second = Record(7);
    ASSERT_TRUE(table.Insert(7, first.get()));
    ASSERT_TRUE(table.Insert(7, second.get()));
    EXPECT_EQ(table.Find(7), second.get());
    EXPECT_TRUE(table.Remove(7, second.get()));
    EXPECT_EQ(table.Find(7), first.get());
}

TEST(VariableTable, GenerationGrowsWithEveryChangeAndOnlyThen)
{
    CVariableTable table;
    auto owned = Record(5);
    VariableRecord* record = owned.get();
    uint64_t made = table.Generation();
    EXPECT_EQ(table.Generation(), made);

    ASSERT_TRUE(table.Insert(5, record));
    uint64_t inserted = table.Generation();
    EXPECT_GT(inserted, made);
    table.Find(5);
    EXPECT_EQ(table.Generation(), inserted);

    EXPECT_FALSE(table.Remove(6, record));
    EXPECT_EQ(table.Generation(), inserted);
    EXPECT_TRUE(table.Remove(5, record));
    EXPECT_GT(table.Generation(), inserted);

    // A table made later never reads as an older state of another one: the cache tells two
    // tables at one address apart by this.
    CVariableTable later;
    EXPECT_GT(later.Generation(), inserted);
    EXPECT_NE(later.Generation(), table.Generation());
}

}  // namespace
