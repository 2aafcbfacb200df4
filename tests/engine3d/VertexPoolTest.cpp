#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ChunkBytes.h"
#include "RecordingDriver.h"
#include "engine3d/L3DPoint.h"
#include "engine3d/LBasePoint.h"
#include "engine3d/QsbChunkWriter.h"

namespace {

struct Pool : RecordingWorld {
    Pool() { pool.world = &world; }
    L3DPoint* Add(float x, float u = 0, int32_t useCount = -1) { return pool.FindOrAddPoint(x, 2, 3, u, 0, 0, 0, useCount); }
    LBasePoint pool;
};

}  // namespace

TEST(VertexPool, MergesExactlyEqualPointsOnly)
{
    Pool p;
    L3DPoint* a = p.Add(1);
    a->normal[0] = 1;  // the normal plays no part
    EXPECT_EQ(p.Add(1), a);
    EXPECT_NE(p.Add(1, 1e-7f), a);
    EXPECT_NE(p.Add(NAN), p.Add(NAN));
    EXPECT_EQ(p.pool.count, 4);
    EXPECT_EQ(p.pool.GetUseCount(int32_t(0)), 1);  // own use count 0: set to 1, not raised
    a->useCount = 1;
    p.Add(1);
    EXPECT_EQ(p.pool.GetUseCount(int32_t(0)), 2);
    p.Add(1, 0, 7);
    EXPECT_EQ(p.pool.GetUseCount(int32_t(0)), 7);  // an explicit count replaces

    p.pool.DisableMerge();
    EXPECT_FALSE(p.pool.IsMergeEnabled());
    EXPECT_EQ(p.pool.flags, uint32_t(kPoolOwnsPoints));
    EXPECT_NE(p.Add(1), a);
    p.pool.EnableMerge();
    EXPECT_EQ(p.pool.IndexOf(a), 0);
    EXPECT_EQ(p.driver.pointsCreated, 5);

    // Without a world nothing is made.
    LBasePoint lone;
    EXPECT_EQ(lone.FindOrAddPoint(0, 0, 0, 0, 0, 0, 0, -1), nullptr);
}

TEST(VertexPool, CapacityStepsOfEight)
{
    Pool p;
    L3DPoint* points[9];
    for (int i = 0; i < 9; ++i)
        points[i] = p.Add(float(i));
    EXPECT_EQ(p.pool.GetCapacity(), 16);
    struct Step {
        int removed;
        int32_t count, capacity;
    };
    // Removing down to 8 keeps 16 slots, down to 7 gives 8.
    for (const Step& s : {Step{8, 8, 16}, Step{0, 7, 8}}) {
        EXPECT_EQ(p.pool.RemovePoint(points[s.removed]), 0);
        EXPECT_EQ(p.pool.count, s.count);
        EXPECT_EQ(p.pool.GetCapacity(), s.capacity);
        EXPECT_EQ(p.pool.GetPoint(s.count), nullptr);
    }
    // Order kept: the entries moved down.
    EXPECT_EQ(p.pool.GetPoint(0), points[1]);
    EXPECT_EQ(p.pool.GetPoint(6), points[7]);
    EXPECT_EQ(p.pool.GetPoint(7), nullptr);
    EXPECT_EQ(p.pool.GetPoint(-1), nullptr);
    EXPECT_EQ(p.driver.pointsDestroyed, 2);
}

TEST(VertexPool, RemovalCountsUses)
{
    Pool p;
    L3DPoint* a = p.Add(1);
    a->useCount = 3;  // three polygon slots
    EXPECT_EQ(p.pool.AddPoint(a), 0);  // merged: entry count 2
    EXPECT_EQ(p.pool.GetUseCount(int32_t(0)), 2);
    EXPECT_EQ(p.pool.RemovePoint(a), 0);
    EXPECT_EQ(p.pool.count, 1);  // survives one removal
    EXPECT_EQ(a->useCount, 2);
    EXPECT_EQ(p.pool.RemovePoint(nullptr), kStatusVertexAbsent);
    L3DPoint stranger;
    EXPECT_EQ(p.pool.RemovePoint(&stranger), kStatusVertexAbsent);
    // A point still used by a polygon leaves the pool but is not destroyed.
    EXPECT_EQ(p.pool.RemovePoint(a), 0);
    EXPECT_EQ(p.pool.count, 0);
    EXPECT_EQ(p.driver.pointsDestroyed, 0);
    EXPECT_EQ(p.pool.RemovePoint(a), kStatusVertexAbsent);
    delete a;
}

TEST(VertexPool, RemoveAllOnlyWhenOwningPoints)
{
    Pool p;
    L3DPoint* shared = p.Add(1);
    p.Add(2);
    shared->useCount = 3;  // used beyond this pool's one entry
    p.pool.flags = kPoolMergeEqual;
    p.pool.RemoveAll();
    EXPECT_EQ(p.pool.count, 2);
    p.pool.flags |= kPoolOwnsPoints;
    p.pool.RemoveAll();
    EXPECT_EQ(p.pool.count, 0);
    EXPECT_EQ(p.pool.GetCapacity(), 8);
    EXPECT_EQ(p.driver.pointsDestroyed, 1);
    EXPECT_EQ(shared->useCount, 2);
    delete shared;
}

TEST(VertexPool, AssignCopiesPointsAndCounts)
{
    Pool source;
    L3DPoint* a = source.Add(1, 0.5f);
    a->normal[1] = 1;
    a->colour[2] = 9;
    a->useCount = 2;
    source.Add(1, 0.5f, 4);
    Pool copy;
    copy.pool.Assign(source.pool);
    ASSERT_EQ(copy.pool.count, 1);
    const L3DPoint* b = copy.pool.GetPoint(0);
    EXPECT_NE(b, a);
    EXPECT_EQ(b->localPos[0], 1);
    EXPECT_EQ(b->storedUV[0], 0.5f);
    EXPECT_EQ(b->normal[1], 1);
    EXPECT_EQ(b->colour[2], 9);
    EXPECT_EQ(b->useCount, 2);
    EXPECT_EQ(copy.pool.GetUseCount(int32_t(0)), 4);
    // The pools own their points; the counts above keep them alive, so release by hand.
    copy.pool.GetPoint(0)->useCount = 0;
    a->useCount = 0;
}

TEST(VertexPool, SavesVertexRecords)
{
    struct Case {
        int points;
    };
    for (const Case& c : {Case{0}, Case{2}}) {
        Pool p;
        for (int i = 0; i < c.points; ++i)
            p.Add(float(i), 0.25f)->normal[2] = -1;
        MemoryOutputStream stream;
        {
            QsbChunkWriter w(stream);
            p.pool.Save(w, 0);
        }
        ChunkBytes e;
        e.U16(uint16_t(c.points));
        for (int i = 0; i < c.points; ++i)
            e.F32(float(i)).F32(2).F32(3).F32(0.25f).F32(0).F32(0).F32(0).F32(0).F32(0).F32(-1);
        EXPECT_EQ(StreamBytes(stream), e.bytes) << c.points;
    }
}

namespace {

// The pool's order and counts as a plain list: entries in insertion order, the first entry of a
// point taking its uses, an entry leaving when its count runs out.
struct PlainPool {
    struct Entry {
        L3DPoint* point;
        int32_t uses;
    };
    int32_t IndexOf(const L3DPoint* point) const
    {
        for (size_t i = 0; i < entries.size(); ++i)
            if (entries[i].point == point)
                return int32_t(i);
        return -1;
    }
    std::vector<Entry> entries;
    int32_t capacity = LBasePoint::kCapacityStep;
};

}  // namespace

// Merged points, points pooled twice, removals at the front, the back and the middle, in bursts
// without reads between them and one by one with reads: order, indices, counts, capacity and
// destruction follow the plain list at every check.
TEST(VertexPool, RemovalsKeepTheOrderOfAPlainList)
{
    Pool p;
    PlainPool plain;
    int destroyed = 0;
    uint32_t seed = 12345;
    auto next = [&seed](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % n;
    };
    auto check = [&](int step) {
        ASSERT_EQ(p.pool.count, int32_t(plain.entries.size())) << step;
        ASSERT_EQ(p.pool.GetCapacity(), plain.capacity) << step;
        for (size_t i = 0; i < plain.entries.size(); ++i) {
            ASSERT_EQ(p.pool.GetPoint(int32_t(i)), plain.entries[i].point) << step << " " << i;
            ASSERT_EQ(p.pool.GetUseCount(int32_t(i)), plain.entries[i].uses) << step << " " << i;
        }
        ASSERT_EQ(p.pool.GetPoint(p.pool.count), nullptr) << step;
        ASSERT_EQ(p.driver.pointsDestroyed, destroyed) << step;
    };
    for (int step = 0; step < 4000; ++step) {
        const uint32_t op = next(10);
        if (op < 5 || plain.entries.empty()) {
            // A polygon vertex at one of 300 positions: merged with the pooled one if any.
            const float x = float(next(300));
            L3DPoint* q = p.Add(x);
            ++q->useCount;
            bool merged = false;
            for (PlainPool::Entry& e : plain.entries)
                if (e.point == q) {
                    ++e.uses;
                    merged = true;
                    break;
                }
            if (!merged) {
                if (int32_t(plain.entries.size()) >= plain.capacity)
                    plain.capacity += LBasePoint::kCapacityStep;
                plain.entries.push_back({q, 1});
            }
        } else if (op == 5) {
            // The same point pooled a second time, merging off.
            L3DPoint* q = plain.entries[next(uint32_t(plain.entries.size()))].point;
            p.pool.DisableMerge();
            const int32_t index = p.pool.AddPoint(q);
            p.pool.EnableMerge();
            ASSERT_EQ(index, p.pool.count - 1);
            ++q->useCount;
            if (int32_t(plain.entries.size()) >= plain.capacity)
                plain.capacity += LBasePoint::kCapacityStep;
            plain.entries.push_back({q, 1});
        } else {
            // A burst of removals (front, back or anywhere), read only after the last one.
            const uint32_t where = next(3);
            const int burst = 1 + int(next(op == 9 ? 40 : 3));
            for (int b = 0; b < burst && !plain.entries.empty(); ++b) {
                const size_t n = plain.entries.size();
                const size_t at = where == 0 ? 0 : where == 1 ? n - 1 : next(uint32_t(n));
                L3DPoint* q = plain.entries[at].point;
                const int32_t first = plain.IndexOf(q);
                const bool leaves = plain.entries[size_t(first)].uses == 1;
                const bool dies = leaves && q->useCount <= 1;
                ASSERT_EQ(p.pool.RemovePoint(q), 0) << step;
                if (leaves) {
                    plain.entries.erase(plain.entries.begin() + first);
                    plain.capacity = (int32_t(plain.entries.size()) / LBasePoint::kCapacityStep + 1) *
                                     LBasePoint::kCapacityStep;
                } else {
                    --plain.entries[size_t(first)].uses;
                }
                destroyed += dies ? 1 : 0;
                if (!dies && b == burst - 1) {
                    ASSERT_EQ(p.pool.IndexOf(q), plain.IndexOf(q)) << step;
                }
            }
        }
        if (step % 7 == 0)
            check(step);
        if (HasFatalFailure())
            return;
    }
    check(-1);
}
