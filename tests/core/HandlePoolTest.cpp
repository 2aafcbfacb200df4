// Handle pool growth, reuse order and list order; pointer and string arrays.
#include <gtest/gtest.h>

#include <vector>

#include "core/HandlePool.h"
#include "core/PtrArray.h"
#include "core/StringArray.h"

// Checks the handle pool by its returned handles, its counters and the order of its list, then the
// two array classes at their size limits. Items are small integers cast to pointers, which are
// compared but not dereferenced. Forward and Backward turn the pool's list into a vector of those
// integers, so a test can check both link directions after a change.
static void* Item(uintptr_t n)
{
    return reinterpret_cast<void*>(n);
}

static std::vector<uintptr_t> Forward(const HandlePool& pool)
{
    std::vector<uintptr_t> items;
    // Cursor 0 means the end, which is why 0 can't be a handle. Next takes the cursor by address
    // and moves it on before returning the item.
    for (uint32_t cursor = pool.GetHead(); cursor;)
        items.push_back(reinterpret_cast<uintptr_t>(pool.Next(&cursor)));
    return items;
}

static std::vector<uintptr_t> Backward(const HandlePool& pool)
{
    std::vector<uintptr_t> items;
    for (uint32_t cursor = pool.GetTail(); cursor;)
        items.push_back(reinterpret_cast<uintptr_t>(pool.Prev(&cursor)));
    return items;
}

// Entry 0 is counted but never handed out: 16 entries give handles 1 to 15, and the free count of
// 1 then left doesn't spare the next add a growth. 16 + 32 makes 48 entries with handles up to 47,
// so the 48th add grows the pool to 80.
TEST(HandlePool, FirstBlockHolds15HandlesAndEachGrowthAdds32)
{
    HandlePool pool;
    EXPECT_EQ(pool.GetData(1), nullptr);
    for (uint32_t i = 1; i <= 15; ++i)
        EXPECT_EQ(pool.AddTail(Item(i)), i);
    EXPECT_EQ(pool.GetEntryCount(), 16u);
    EXPECT_EQ(pool.GetFreeCount(), 1u);
    EXPECT_EQ(pool.AddTail(Item(16)), 16u);
    EXPECT_EQ(pool.GetEntryCount(), 48u);
    for (uint32_t i = 17; i <= 47; ++i)
        EXPECT_EQ(pool.AddTail(Item(i)), i);
    EXPECT_EQ(pool.AddTail(Item(48)), 48u);
    EXPECT_EQ(pool.GetEntryCount(), 80u);
    EXPECT_EQ(pool.GetUsedCount(), 48u);
    EXPECT_EQ(pool.GetData(48), Item(48));
    EXPECT_EQ(pool.GetData(80), nullptr);
    EXPECT_EQ(pool.GetData(0), nullptr);
}

// The free list is a queue. After 2 and 1 are freed it holds 4 to 15, 2, 1, and only when these
// are used up does growth supply 16.
TEST(HandlePool, FreedHandlesAreReusedOldestFreedFirst)
{
    HandlePool pool;
    for (uint32_t i = 1; i <= 3; ++i)
        pool.AddTail(Item(i));
    pool.Remove(2);
    pool.Remove(1);
    // Handles 4 to 15 were free before 2 and 1.
    for (uint32_t h = 4; h <= 15; ++h)
        EXPECT_EQ(pool.AddTail(Item(h)), h);
    EXPECT_EQ(pool.AddTail(Item(20)), 2u);
    EXPECT_EQ(pool.AddTail(Item(21)), 1u);
    EXPECT_EQ(pool.AddTail(Item(22)), 16u);
    EXPECT_EQ(pool.GetUsedCount(), 16u);
}

TEST(HandlePool, HeadAndTailOrder)
{
    HandlePool heads;
    for (uintptr_t i : {1, 2, 3})
        heads.AddHead(Item(i));
    EXPECT_EQ(Forward(heads), (std::vector<uintptr_t>{3, 2, 1}));
    EXPECT_EQ(Backward(heads), (std::vector<uintptr_t>{1, 2, 3}));

    HandlePool tails;
    for (uintptr_t i : {1, 2, 3})
        tails.AddTail(Item(i));
    EXPECT_EQ(Forward(tails), (std::vector<uintptr_t>{1, 2, 3}));
    EXPECT_EQ(tails.FindHandle(Item(3)), 3u);
    EXPECT_EQ(tails.FindHandle(Item(9)), 0u);
}

TEST(HandlePool, InsertAndMove)
{
    HandlePool pool;
    uint32_t a = pool.AddTail(Item(1));
    uint32_t b = pool.AddTail(Item(2));
    uint32_t c = pool.AddTail(Item(3));
    EXPECT_EQ(pool.InsertAfter(a, Item(4)), 4u);
    EXPECT_EQ(Forward(pool), (std::vector<uintptr_t>{1, 4, 2, 3}));
    // Handle 0 means the front of the list, while an unknown handle such as 999 means the tail.
    pool.InsertAfter(0, Item(5));
    pool.InsertAfter(999, Item(6));
    EXPECT_EQ(Forward(pool), (std::vector<uintptr_t>{5, 1, 4, 2, 3, 6}));
    // Handle 4 now waits behind 7 to 15 in the free queue, so the next insert takes 7 and 4 is
    // still free when it is named as the position.
    pool.Remove(4);
    // Behind a freed entry is behind nothing in the used list: the tail.
    pool.InsertAfter(4, Item(7));
    EXPECT_EQ(Forward(pool), (std::vector<uintptr_t>{5, 1, 2, 3, 6, 7}));
    EXPECT_EQ(Backward(pool), (std::vector<uintptr_t>{7, 6, 3, 2, 1, 5}));

    HandlePool moves;
    a = moves.AddTail(Item(1));
    b = moves.AddTail(Item(2));
    c = moves.AddTail(Item(3));
    moves.MoveAfter(c, a);  // the tail behind the head becomes second
    EXPECT_EQ(Forward(moves), (std::vector<uintptr_t>{1, 3, 2}));
    moves.MoveAfter(b, 0);
    EXPECT_EQ(Forward(moves), (std::vector<uintptr_t>{2, 1, 3}));
    // None of these three changes the list: an entry behind itself, an entry already in its place,
    // and a handle that isn't in use.
    moves.MoveAfter(b, b);
    moves.MoveAfter(a, b);
    moves.MoveAfter(77, 0);
    EXPECT_EQ(Forward(moves), (std::vector<uintptr_t>{2, 1, 3}));
    EXPECT_EQ(Backward(moves), (std::vector<uintptr_t>{3, 1, 2}));
}

TEST(HandlePool, RemovingTheEntryJustReturnedKeepsIterating)
{
    HandlePool pool;
    for (uintptr_t i = 1; i <= 20; ++i)
        pool.AddTail(Item(i));
    std::vector<uintptr_t> seen;
    for (uint32_t cursor = pool.GetHead(); cursor;) {
        // The handle must be saved first, because Next has already moved the cursor to the
        // following entry. That is also why removing the returned entry doesn't break the walk.
        uint32_t handle = cursor;
        uintptr_t item = reinterpret_cast<uintptr_t>(pool.Next(&cursor));
        seen.push_back(item);
        if (item % 2)
            pool.Remove(handle);
    }
    EXPECT_EQ(seen.size(), 20u);
    EXPECT_EQ(Forward(pool).size(), 10u);
    EXPECT_EQ(pool.GetUsedCount(), 10u);
    uint32_t bad = 999;
    // A bad cursor is left unchanged, not set to 0, so a loop that tests only the cursor would not
    // end on it.
    EXPECT_EQ(pool.Next(&bad), nullptr);
    EXPECT_EQ(bad, 999u);
}

TEST(HandlePool, UsedCountFollowsAnySequence)
{
    HandlePool pool;
    std::vector<uint32_t> live;
    // A fixed seed makes each run repeat the same sequence, so a failure can be reproduced.
    // Unsigned arithmetic wraps by definition.
    uint32_t seed = 12345;
    for (int step = 0; step < 2000; ++step) {
        seed = seed * 1103515245u + 12345u;
        // About two steps in three add, so the pool grows over the run while removals keep feeding
        // its free list.
        if (live.empty() || (seed >> 16) % 3) {
            uint32_t h = pool.AddTail(Item(step + 1));
            ASSERT_NE(h, 0u);
            live.push_back(h);
        } else {
            size_t i = (seed >> 8) % live.size();
            pool.Remove(live[i]);
            pool.Remove(live[i]);  // a second remove changes nothing
            live.erase(live.begin() + long(i));
        }
        ASSERT_EQ(pool.GetUsedCount(), live.size());
    }
    EXPECT_EQ(Forward(pool).size(), live.size());
    // Emptying drops the entries too, so numbering starts again at 1.
    pool.RemoveAll();
    EXPECT_EQ(pool.GetEntryCount(), 0u);
    EXPECT_EQ(pool.AddTail(Item(1)), 1u);
}

// Slots given up by shrinking must not show their old items when the array grows back: 3 and 4
// held items before and read null now. SetAt ignores an index past the end, whereas SetAtGrow(40)
// extends the count to 41 and fills the gap with null.
TEST(PtrArray, ShrinkThenGrowReadsNull)
{
    PtrArray a;
    ASSERT_EQ(a.SetSize(5), 1);
    for (int i = 0; i < 5; ++i)
        a.SetAt(i, Item(uintptr_t(i + 1)));
    ASSERT_EQ(a.SetSize(3), 1);
    ASSERT_EQ(a.SetSize(5), 1);
    EXPECT_EQ(a.GetAt(2), Item(3));
    EXPECT_EQ(a.GetAt(3), nullptr);
    EXPECT_EQ(a.GetAt(4), nullptr);
    EXPECT_EQ(a.GetAt(5), nullptr);
    EXPECT_EQ(a.GetAt(-1), nullptr);
    a.SetAt(7, Item(1));
    EXPECT_EQ(a.GetCount(), 5);
    EXPECT_EQ(a.SetAtGrow(-1, Item(1)), 0);
    EXPECT_EQ(a.SetAtGrow(40, Item(9)), 1);
    EXPECT_EQ(a.GetCount(), 41);
    EXPECT_EQ(a.GetAt(39), nullptr);
    EXPECT_EQ(a.GetAt(40), Item(9));
    a.ClearAt(40);
    EXPECT_EQ(a.GetAt(40), nullptr);
    EXPECT_EQ(a.SetSize(-1), 0);
    EXPECT_EQ(a.SetSize(0), 1);
    EXPECT_EQ(a.GetData(), nullptr);
}

// SetSize returns the size asked for, and the capacity is rounded up to a multiple of 16: 17 needs
// 32. Growing to 20 stays within that and keeps the text, shrinking to 2 keeps the capacity, and
// only size 0 gives it up.
TEST(StringArray, GrowsInBlocksOf16AndOwnsItsStrings)
{
    StringArray a;
    EXPECT_EQ(a.SetSize(17), 17);
    EXPECT_EQ(a.GetCapacity(), 32);
    ASSERT_NE(a.GetAt(16), nullptr);
    EXPECT_TRUE(a.GetAt(16)->IsEmpty());
    *a.GetAt(16) = "last";
    EXPECT_EQ(a.SetSize(20), 20);
    EXPECT_EQ(*a.GetAt(16), "last");
    EXPECT_EQ(a.SetSize(2), 2);
    EXPECT_EQ(a.GetCapacity(), 32);
    EXPECT_EQ(a.GetAt(2), nullptr);
    EXPECT_EQ(a.SetSize(0), 0);
    EXPECT_EQ(a.GetCapacity(), 0);
    EXPECT_EQ(a.SetSize(-1), -1);
    EXPECT_EQ(a.SetSize(1), 1);
    EXPECT_EQ(a.GetCapacity(), 16);
}
