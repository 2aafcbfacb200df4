// A camera's painter's-order sort of one frame's polygons: 16384 buckets of depth, filled
// from one pool of nodes and walked from the farthest bucket to the nearest. The pool holds the
// frame's entries in entry order with their buckets, and the walk orders them by a counting
// sort, so that entering costs a constant time and growing the pool keeps every entry.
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
        if (m_counts.empty())
            Begin();
        if (m_cursor == int32_t(m_pool.size()))
            m_pool.resize(m_pool.size() + kPoolStep);
        int32_t& count = m_counts[size_t(bucket)];
        if (count == 0) {
            ++usedBuckets;
            if (bucket < lowestBucket)
                lowestBucket = bucket;
        }
        ++count;
        m_pool[size_t(m_cursor)] = {bucket, polygon};
        ++m_cursor;
    }

    // Hands every entered polygon to draw, farthest bucket first and in entry order within a
    // bucket, empties the buckets and starts the next frame; the count handed out.
    template <class Draw>
    int32_t Walk(Draw&& draw)
    {
        const int32_t handed = m_cursor;
        if (handed > 0) {
            // Each bucket's first place in the frame's order, the counts emptied on the way.
            int32_t place = 0;
            for (int32_t i = lowestBucket; usedBuckets > 0 && i < kBucketCount; ++i) {
                int32_t& count = m_counts[size_t(i)];
                m_starts[size_t(i)] = place;
                if (count == 0)
                    continue;
                place += count;
                count = 0;
                --usedBuckets;
            }
            if (m_order.size() < size_t(handed))
                m_order.resize(m_pool.size());
            for (int32_t n = 0; n < handed; ++n) {
                const Node& node = m_pool[size_t(n)];
                m_order[size_t(m_starts[size_t(node.bucket)]++)] = node.polygon;
            }
            for (int32_t n = 0; n < handed; ++n)
                draw(m_order[size_t(n)]);
        }
        Begin();
        return handed;
    }

    int32_t PoolCapacity() const { return int32_t(m_pool.size()); }

    int32_t usedBuckets = 0;
    int32_t lowestBucket = 0;  // only ever lowered

private:
    // Nodes in entry order; the walk sorts them by bucket, keeping that order within one.
    struct Node {
        int32_t bucket;
        void* polygon;
    };

    std::vector<int32_t> m_counts;  // polygons per bucket
    std::vector<int32_t> m_starts;  // the walk's places per bucket
    std::vector<Node> m_pool;
    std::vector<void*> m_order;
    int32_t m_cursor = 0;
};
