// A camera's painter's-order sort of one frame's polygons: 16384 buckets of depth, filled
// from one pool of nodes and walked from the farthest bucket to the nearest. Nodes are linked
// by position in the pool, so that growing the pool keeps the frame's entries valid.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class LDepthList {
public:
    static constexpr int32_t kBucketCount = 16384;
    static constexpr int32_t kPoolStep = 10000;

    // Back to the start of the pool; allocates the buckets and pool the first time.
    void Begin();
    // Enters a polygon by the greatest camera-space depth of its vertices, unless its bucket is
    // below nearDistance or past the last; NaN and depths beyond 32 bits are not entered.
    void Add(void* polygon, float greatestDepth, int32_t nearDistance)
    {
        if (!(greatestDepth > -2147483648.0f && greatestDepth < 2147483648.0f))
            return;
        const int32_t depth = int32_t(greatestDepth);
        const int32_t bucket = kBucketCount - (depth >> 2);
        if (bucket < nearDistance || bucket >= kBucketCount)
            return;
        if (m_buckets.empty())
            Begin();
        if (m_cursor == int32_t(m_pool.size()))
            m_pool.resize(m_pool.size() + kPoolStep);
        Bucket& b = m_buckets[size_t(bucket)];
        if (b.count == 0) {
            b.first = m_cursor;
            ++usedBuckets;
            if (bucket < lowestBucket)
                lowestBucket = bucket;
        } else {
            m_pool[size_t(b.last)].next = m_cursor;
        }
        b.last = m_cursor;
        m_pool[size_t(m_cursor)].polygon = polygon;
        ++m_cursor;
        ++b.count;
    }

    // Hands every entered polygon to draw, farthest bucket first and in entry order within a
    // bucket, empties the buckets and starts the next frame; the count handed out.
    template <class Draw>
    int32_t Walk(Draw&& draw)
    {
        int32_t handed = 0;
        for (int32_t i = lowestBucket; usedBuckets > 0 && i < kBucketCount; ++i) {
            Bucket& b = m_buckets[size_t(i)];
            if (b.count == 0)
                continue;
            int32_t node = b.first;
            for (int32_t k = 0; k < b.count; ++k) {
                draw(m_pool[size_t(node)].polygon);
                node = m_pool[size_t(node)].next;
            }
            handed += b.count;
            b.count = 0;
            --usedBuckets;
        }
        Begin();
        return handed;
    }

    int32_t PoolCapacity() const { return int32_t(m_pool.size()); }

    int32_t usedBuckets = 0;
    int32_t lowestBucket = 0;  // only ever lowered

private:
    struct Bucket {
        int32_t count;
        int32_t first;  // pool positions
        int32_t last;
    };
    struct Node {
        int32_t next;
        void* polygon;
    };

    std::vector<Bucket> m_buckets;
    std::vector<Node> m_pool;
    int32_t m_cursor = 0;
};
