// A camera's painter's-order sort of one frame's polygons: 16384 buckets of depth, filled
// from one pool of entries and walked from the farthest bucket to the nearest. The pool holds
// the frame's entries in entry order with their buckets, and the walk orders them by a
// counting sort, so that entering costs a constant time and growing the pool keeps every entry.
#pragma once

#include <algorithm>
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
        const int32_t bucket = kBucketCount - (int32_t(greatestDepth) >> 2);
        if (bucket < nearDistance || uint32_t(bucket) >= uint32_t(kBucketCount))
            return;
        if (m_cursor == m_capacity)
            Grow();
        ++m_counts[size_t(bucket)];
        m_buckets[m_cursor] = uint16_t(bucket);
        m_polygons[m_cursor] = polygon;
        ++m_cursor;
    }

    // Hands every entered polygon to draw, farthest bucket first and in entry order within a
    // bucket, empties the buckets and starts the next frame; the count handed out.
    template <class Draw>
    int32_t Walk(Draw&& draw)
    {
        const size_t handed = m_cursor;
        if (handed > 0) {
            // Each bucket's count becomes its first place in the frame's order, from the
            // farthest bucket (0) on.
            int32_t* const counts = m_counts.data();
            int32_t place = 0;
            for (int32_t b = 0; b < kBucketCount; ++b) {
                const int32_t count = counts[b];
                counts[b] = place;
                place += count;
            }
            if (m_order.size() < handed)
                m_order.resize(m_capacity);
            void** const order = m_order.data();
            const uint16_t* const buckets = m_buckets.data();
            void* const* const polygons = m_polygons.data();
            for (size_t n = 0; n < handed; ++n)
                order[counts[buckets[n]]++] = polygons[n];
            std::fill(counts, counts + kBucketCount, 0);
            m_cursor = 0;
            for (size_t n = 0; n < handed; ++n)
                draw(order[n]);
        }
        Begin();
        return int32_t(handed);
    }

    int32_t PoolCapacity() const { return int32_t(m_capacity); }

private:
    // Allocates the buckets the first time, and the pool by another step.
    void Grow();

    std::vector<int32_t> m_counts;  // polygons per bucket
    // The frame's entries in entry order: bucket and polygon.
    std::vector<uint16_t> m_buckets;
    std::vector<void*> m_polygons;
    std::vector<void*> m_order;
    // Not int32_t, so that the counts' stores cannot alias them.
    size_t m_cursor = 0;
    size_t m_capacity = 0;
};
