#include <gtest/gtest.h>

#include <cmath>

#include "ChunkBytes.h"
#include "RecordingDriver.h"
#include "engine3d/L3DPoint.h"
#include "engine3d/LBasePoint.h"
#include "scenefiles/QsbChunkWriter.h"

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
    EXPECT_EQ(p.pool.useCounts[0], 1);  // own use count 0: set to 1, not raised
    a->useCount = 1;
    p.Add(1);
    EXPECT_EQ(p.pool.useCounts[0], 2);
    p.Add(1, 0, 7);
    EXPECT_EQ(p.pool.useCounts[0], 7);  // an explicit count replaces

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
    EXPECT_EQ(p.pool.capacity, 16);
    struct Step {
        int removed;
        int32_t count, capacity;
    };
    // Removing down to 8 keeps 16 slots, down to 7 gives 8.
    for (const Step& s : {Step{8, 8, 16}, Step{0, 7, 8}}) {
        EXPECT_EQ(p.pool.RemovePoint(points[s.removed]), 0);
        EXPECT_EQ(p.pool.count, s.count);
        EXPECT_EQ(p.pool.capacity, s.capacity);
        EXPECT_EQ(p.pool.points.size(), size_t(s.capacity));
        EXPECT_EQ(p.pool.points[size_t(s.count)], nullptr);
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
    EXPECT_EQ(p.pool.useCounts[0], 2);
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
    EXPECT_EQ(p.pool.capacity, 8);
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
    EXPECT_EQ(copy.pool.useCounts[0], 4);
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
