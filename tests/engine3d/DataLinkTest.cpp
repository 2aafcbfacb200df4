// Indexed linked list: positions, the index of every 64th node, sharing and moves.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "engine3d/LDataLink.h"

namespace {

// Data pointers that are distinct and easy to read back.
void* Item(intptr_t i) { return reinterpret_cast<void*>(0x1000 + i * 16); }

// Inserting after null appends, so the returned nodes stand in list order. nodes[i] is at position
// i only if the list was empty before; a second Fill starts again at Item(0) and so repeats data
// pointers.
std::vector<LDataLinkNode*> Fill(LDataLink& list, int n)
{
    std::vector<LDataLinkNode*> nodes;
    for (int i = 0; i < n; ++i)
        nodes.push_back(list.InsertAfter(Item(i), nullptr));
    return nodes;
}

// Walks the list both ways and checks count, links and the index invariant.
void ExpectConsistent(const LDataLink& list)
{
    int32_t n = 0;
    const LDataLinkNode* prev = nullptr;
    // prev takes the old p before p steps on, so after the loop it holds the last node, or null
    // for an empty list, which must then have a null tail and a count of 0.
    for (const LDataLinkNode* p = list.head; p; prev = p, p = p->next, ++n) {
        EXPECT_EQ(p->prev, prev);
        // A list of 130 nodes is checked at positions 0, 64 and 128 against index entries 0, 1 and
        // 2. Entries past the last node are not looked at here.
        if (n % 64 == 0) {
            EXPECT_EQ(list.IndexEntry(n / 64), p) << "index entry " << n / 64;
        }
    }
    EXPECT_EQ(prev, list.tail);
    EXPECT_EQ(n, list.count);
}

}  // namespace

TEST(DataLink, IndexGrowsByTenEntries)
{
    LDataLink list;
    EXPECT_EQ(list.indexCapacity, 0);
    // 65 nodes are the fewest that need a second index entry: position 64 is entry 64 / 64 = 1,
    // and entry 2 stays null.
    auto nodes = Fill(list, 65);
    EXPECT_EQ(list.indexCapacity, 10);
    EXPECT_EQ(list.IndexEntry(0), nodes[0]);
    EXPECT_EQ(list.IndexEntry(1), nodes[64]);
    EXPECT_EQ(list.IndexEntry(2), nullptr);
    // 640 nodes still fit ten entries, as the last indexed position is 576 = 9 * 64. The next node
    // stands at position 640, needs entry 10 and makes the index grow to 20.
    Fill(list, 640 - 65);
    EXPECT_EQ(list.indexCapacity, 10);
    list.InsertAfter(Item(640), nullptr);
    EXPECT_EQ(list.indexCapacity, 20);
    EXPECT_EQ(list.IndexEntry(10), list.tail);
    ExpectConsistent(list);
}

TEST(DataLink, PositionsAfterInsertAndRemove)
{
    struct Case {
        const char* name;
        int fill;
        int insertAt;       // -1 none
        int removeAt;       // -1 none
        int expectPosition; // position that then holds
        intptr_t expectItem;
    };
    const Case cases[] = {
        {"InsertAt 0 of a filled list is second", 3, 0, -1, 1, 100},
        {"InsertAt 0 of an empty list is the only entry", 0, 0, -1, 0, 100},
        {"InsertAt count appends", 3, 3, -1, 3, 100},
        {"InsertAt beyond count appends", 3, 9, -1, 3, 100},
        {"InsertAt 63 shifts the indexed node", 130, 63, -1, 64, 100},
        {"removal at 64 of 130: position 64 holds the former 65", 130, -1, 64, 64, 65},
        {"removal at 64 of 130: position 128 holds the former 129", 130, -1, 64, 128, 129},
        {"removal at 0: the head is the former 1", 130, -1, 0, 0, 1},
        {"removal at 10: position 64 holds the former 65", 130, -1, 10, 64, 65},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LDataLink list;
        auto nodes = Fill(list, c.fill);
        // InsertAt places the item behind the node at the given position: 63 puts it at 64 and
        // pushes the former 64 to 65. On an empty list, or at or past the count, it becomes the
        // last node.
        if (c.insertAt >= 0)
            list.InsertAt(Item(100), c.insertAt);
        if (c.removeAt >= 0) {
            // A node that was never shared leaves the list on its first unforced removal, which
            // the return value 1 reports.
            EXPECT_EQ(list.RemoveNode(nodes[size_t(c.removeAt)], 0), 1);
        }
        ASSERT_NE(list.NodeAt(c.expectPosition), nullptr);
        EXPECT_EQ(list.NodeAt(c.expectPosition)->data, Item(c.expectItem));
        ExpectConsistent(list);
    }
}

TEST(DataLink, RemovalAt64UpdatesTheFollowingIndexEntries)
{
    LDataLink list;
    auto nodes = Fill(list, 130);
    // The indexed node itself goes. The former 65 takes position 64 and the former 129 takes
    // position 128, so entries 1 and 2 must both step on by one node.
    list.RemoveNode(nodes[64], 0);
    EXPECT_EQ(list.IndexEntry(1), nodes[65]);
    EXPECT_EQ(list.IndexEntry(2), nodes[129]);
    EXPECT_EQ(list.NodeAt(64), nodes[65]);
}

TEST(DataLink, SharedNodesSurviveUnforcedRemovals)
{
    LDataLink list;
    auto nodes = Fill(list, 2);
    // With a count of 3, two unforced removals only lower it to 2 and then 1, returning 0 with the
    // node still linked. The third finds a count of 1, unlinks the node and returns 1.
    nodes[0]->useCount = 3;
    EXPECT_EQ(list.RemoveNode(nodes[0], 0), 0);
    EXPECT_EQ(nodes[0]->useCount, 2u);
    EXPECT_EQ(list.RemoveNode(nodes[0], 0), 0);
    EXPECT_EQ(list.count, 2);
    EXPECT_EQ(list.RemoveNode(nodes[0], 0), 1);
    EXPECT_EQ(list.count, 1);

    nodes[1]->useCount = 3;
    // A second argument of 1 removes the node whatever its use count. It was the last one, so
    // head, tail and index entry 0 must all become null.
    EXPECT_EQ(list.RemoveNode(nodes[1], 1), 1);
    EXPECT_EQ(list.head, nullptr);
    EXPECT_EQ(list.tail, nullptr);
    EXPECT_EQ(list.count, 0);
    EXPECT_EQ(list.IndexEntry(0), nullptr);
    EXPECT_EQ(list.RemoveNode(nullptr, 1), 0);
}

TEST(DataLink, ThreeHundredSharesDoNotWrap)
{
    // 300 users of one entry (lights of one colour): the first 299 removals keep it.
    LDataLink list;
    LDataLinkNode* node = list.InsertAfter(Item(1), nullptr);
    // 300 does not fit in eight bits, where it would wrap to 44 and the node would leave the list
    // long before its last user does.
    for (int i = 0; i < 300; ++i)
        ++node->useCount;
    for (int i = 0; i < 299; ++i)
        ASSERT_EQ(list.RemoveNode(node, 0), 0) << "removal " << i;
    EXPECT_EQ(list.count, 1);
    EXPECT_EQ(list.RemoveNode(node, 0), 1);
}

TEST(DataLink, MoveNode)
{
    LDataLink list;
    auto nodes = Fill(list, 70);
    list.MoveNode(nodes[69], nullptr);  // the tail to the end: nothing
    list.MoveNode(nodes[5], nodes[5]);  // in front of itself: nothing
    list.MoveNode(nullptr, nodes[3]);
    for (int i = 0; i < 70; ++i)
        EXPECT_EQ(list.NodeAt(i), nodes[size_t(i)]);

    // All other nodes move back by one, so position 64 now holds the former 63 and index entry 1
    // has to follow. Moving the node in front of null afterwards puts it last and restores the
    // first order.
    list.MoveNode(nodes[69], nodes[0]);  // the tail becomes the head
    EXPECT_EQ(list.head, nodes[69]);
    EXPECT_EQ(list.tail, nodes[68]);
    EXPECT_EQ(list.NodeAt(64), nodes[63]);
    list.MoveNode(nodes[69], nullptr);
    EXPECT_EQ(list.tail, nodes[69]);
    EXPECT_EQ(list.head, nodes[0]);
    ExpectConsistent(list);
}

TEST(DataLink, InsertBeforeAndLookups)
{
    LDataLink list;
    // 64 nodes fill positions 0 to 63 exactly, so the insertion at the front pushes the former
    // last node to position 64, where a second index entry is needed.
    auto nodes = Fill(list, 64);
    list.InsertBefore(Item(100), nodes[0]);
    EXPECT_EQ(list.head->data, Item(100));
    list.InsertBefore(Item(101), nullptr);
    EXPECT_EQ(list.tail->data, Item(101));
    ExpectConsistent(list);
    // Item(5) is found at 6 because Item(100) now stands in front of it.
    EXPECT_EQ(list.IndexOf(Item(5)), 6);
    EXPECT_EQ(list.IndexOf(Item(999)), -1);
    EXPECT_EQ(list.FindNode(Item(5)), nodes[5]);
    EXPECT_EQ(list.FindNode(Item(999)), nullptr);
    EXPECT_EQ(list.NodeAt(list.count), nullptr);
    EXPECT_EQ(list.NodeAt(-1), nullptr);
    EXPECT_EQ(list.RemoveAll(), 0);
    EXPECT_EQ(list.count, 0);
    // Emptying the list keeps the index storage of ten entries, and the insertion that follows
    // must work with it.
    EXPECT_EQ(list.indexCapacity, 10);
    list.InsertAt(Item(1), 0);
    ExpectConsistent(list);
}

TEST(DataLink, RandomEditsKeepPositionsOfAPlainList)
{
    // Appends, insertions in the middle, moves and removals (also of a node of another list,
    // which stays) against a vector; every position and index entry is checked after each step.
    LDataLink list, other;
    LDataLinkNode* foreign = other.InsertAfter(Item(9999), nullptr);
    std::vector<LDataLinkNode*> plain;
    uint32_t seed = 12345;
    // A fixed seed repeats the same edits on each run. The low eight bits are dropped because in
    // such a generator they repeat after short periods; n of 0 gives 0 instead of a division by
    // zero.
    auto next = [&seed](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return n ? (seed >> 8) % n : 0;
    };
    for (int step = 0; step < 3000; ++step) {
        const uint32_t op = next(10);
        // An empty list is always appended to, so the other branches can rely on at least one
        // element in plain. About six steps in ten add a node and three remove one, so the list
        // grows over the run.
        if (op < 4 || plain.empty()) {
            plain.push_back(list.InsertAfter(Item(step), nullptr));
        } else if (op < 6) {
            const size_t at = next(uint32_t(plain.size()));
            plain.insert(plain.begin() + std::ptrdiff_t(at) + 1, list.InsertAfter(Item(step), plain[at]));
        } else if (op < 7) {
            const size_t from = next(uint32_t(plain.size())), to = next(uint32_t(plain.size()));
            // Both pointers are read before the erase below, which shifts the vector's indexes.
            LDataLinkNode* n = plain[from];
            LDataLinkNode* before = plain[to];
            list.MoveNode(n, before);
            if (n != before) {
                plain.erase(plain.begin() + std::ptrdiff_t(from));
                // The target is searched again since its index drops by one if the moved node
                // stood before it: moving 2 in front of 5 finds it at 4 after the erase.
                plain.insert(std::find(plain.begin(), plain.end(), before), n);
            }
        } else {
            const size_t at = next(uint32_t(plain.size()));
            ASSERT_EQ(list.RemoveNode(plain[at], 1), 1);
            plain.erase(plain.begin() + std::ptrdiff_t(at));
            // Even a forced removal must refuse a node of another list and return 0; the count of
            // that other list is checked at the end.
            ASSERT_EQ(list.RemoveNode(foreign, 1), 0);
        }
        ASSERT_EQ(list.count, int32_t(plain.size()));
        // The full comparison runs on each seventh step and on each step after 2900; the count is
        // compared on all of them.
        if (step % 7 == 0 || step > 2900) {
            for (size_t i = 0; i < plain.size(); ++i)
                ASSERT_EQ(list.NodeAt(int32_t(i)), plain[i]) << "step " << step << " position " << i;
            ExpectConsistent(list);
        }
    }
    EXPECT_EQ(other.count, 1);
}

TEST(DataLink, EveryChangeOfTheNodesRaisesTheChangeCount)
{
    struct Case {
        const char* name;
        std::function<void(LDataLink&, std::vector<LDataLinkNode*>&)> edit;
        bool changes;
    };
    const Case cases[] = {
        {"append", [](LDataLink& l, auto&) { l.InsertAfter(Item(9), nullptr); }, true},
        {"insert after", [](LDataLink& l, auto& n) { l.InsertAfter(Item(9), n[1]); }, true},
        {"insert before", [](LDataLink& l, auto& n) { l.InsertBefore(Item(9), n[0]); }, true},
        {"move", [](LDataLink& l, auto& n) { l.MoveNode(n[2], n[0]); }, true},
        {"relink", [](LDataLink& l, auto& n) {
             // Relink gets the same three nodes in reverse order, so only the links change, not
             // the set of nodes.
             const std::vector<LDataLinkNode*> reversed(n.rbegin(), n.rend());
             l.Relink(reversed.data(), 3);
         }, true},
        {"remove", [](LDataLink& l, auto& n) { l.RemoveNode(n[1], 1); }, true},
        {"remove all", [](LDataLink& l, auto&) { l.RemoveAll(); }, true},
        {"unforced removal of a shared node", [](LDataLink& l, auto& n) {
             // The removal lowers the use count from 2 to 1 and leaves the links alone, so it must
             // not count as a change.
             n[1]->useCount = 2;
             l.RemoveNode(n[1], 0);
         }, false},
        {"reads", [](LDataLink& l, auto&) {
             l.NodeAt(2);
             l.IndexOf(Item(1));
             // Rebuilding the index leaves the order of the nodes as it is, so it belongs with the
             // reads.
             l.RebuildIndex();
         }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LDataLink list;
        auto nodes = Fill(list, 3);
        // Taken after Fill, whose own insertions raise the count. Only a difference is asked for,
        // not how large it is.
        const uint64_t before = list.Changes();
        c.edit(list, nodes);
        EXPECT_EQ(list.Changes() != before, c.changes);
    }
}

TEST(DataLink, ListsMadeOneAfterAnotherHaveTheirOwnIdentity)
{
    uint64_t gone = 0;
    {
        // This list is gone before the next ones are made, so they may get its storage. An address
        // could not tell them apart; the identity must.
        LDataLink first;
        gone = first.Identity();
    }
    LDataLink second, third;
    EXPECT_NE(gone, 0u);
    EXPECT_NE(second.Identity(), gone);
    EXPECT_NE(second.Identity(), third.Identity());
}
