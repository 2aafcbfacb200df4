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

std::vector<VariableRecord*> WalkOrder(const CVariableTable& table)
{
    std::vector<VariableRecord*> order;
    uint32_t cursor = table.Begin();
    while (VariableRecord* record = table.Next(cursor))
        order.push_back(record);
    return order;
}

// A held record is out of every look-up, walk and count; taken back, the table walks as if it
// had been removed and entered again, whatever was entered meanwhile.
TEST(VariableTable, AHeldRecordComesBackWhereInsertWouldEnterIt)
{
    struct Case {
        const char* name;
        uint32_t heldKey;
        std::vector<uint32_t> meanwhile;  // keys entered while it is held
    } cases[] = {
        {"nothing meanwhile", 9, {}},
        {"one of its chain meanwhile", 9, {25}},
        {"others of its chain and another chain", 17, {1, 33, 4}},
        {"the only one of its chain", 6, {3, 11}},
    };
    for (const Case& c : cases) {
        CVariableTable held;
        CVariableTable moved;  // the same changes by Remove and Insert
        std::vector<std::unique_ptr<VariableRecord>> records;
        for (uint32_t key : {1u, 9u, 17u, 12u})
            records.push_back(Record(key));
        auto heldRecord = Record(c.heldKey);
        for (const auto& record : records) {
            ASSERT_TRUE(held.Insert(record->key, record.get()));
            ASSERT_TRUE(moved.Insert(record->key, record.get()));
        }
        ASSERT_TRUE(held.Insert(c.heldKey, heldRecord.get()));
        ASSERT_TRUE(moved.Insert(c.heldKey, heldRecord.get()));

        uint64_t before = held.Generation();
        uint32_t entry = held.Hold(c.heldKey, heldRecord.get());
        ASSERT_NE(entry, 0u) << c.name;
        EXPECT_GT(held.Generation(), before) << c.name;
        EXPECT_TRUE(moved.Remove(c.heldKey, heldRecord.get()));
        EXPECT_EQ(held.Count(), moved.Count()) << c.name;
        EXPECT_FALSE(held.Remove(c.heldKey, heldRecord.get())) << c.name;
        for (const auto& record : records) {
            // A record of the held one's key entered before it is found again.
            EXPECT_EQ(held.Find(record->key), moved.Find(record->key)) << c.name << ": key " << record->key;
        }
        EXPECT_EQ(held.Find(c.heldKey), moved.Find(c.heldKey)) << c.name;
        EXPECT_EQ(WalkOrder(held), WalkOrder(moved)) << c.name;
        held.RemoveWhere([&](VariableRecord* record) {
            EXPECT_NE(record, heldRecord.get()) << c.name;
            return false;
        });

        for (uint32_t key : c.meanwhile) {
            records.push_back(Record(key));
            ASSERT_TRUE(held.Insert(key, records.back().get()));
            ASSERT_TRUE(moved.Insert(key, records.back().get()));
        }
        before = held.Generation();
        held.Restore(entry);
        EXPECT_GT(held.Generation(), before) << c.name;
        ASSERT_TRUE(moved.Insert(c.heldKey, heldRecord.get()));
        EXPECT_EQ(held.Count(), moved.Count()) << c.name;
        EXPECT_EQ(held.Find(c.heldKey), heldRecord.get()) << c.name;
        EXPECT_EQ(WalkOrder(held), WalkOrder(moved)) << c.name;

        // Held again and dropped, its entry is gone and serves again.
        entry = held.Hold(c.heldKey, heldRecord.get());
        held.Drop(entry);
        EXPECT_TRUE(moved.Remove(c.heldKey, heldRecord.get()));
        EXPECT_EQ(held.Count(), moved.Count()) << c.name;
        EXPECT_EQ(WalkOrder(held), WalkOrder(moved)) << c.name;
        ASSERT_TRUE(held.Insert(c.heldKey, heldRecord.get()));
        EXPECT_EQ(held.Find(c.heldKey), heldRecord.get()) << c.name;
    }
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
